#pragma once

#include <juce_dsp/juce_dsp.h>

// The delay values of one call.
struct DelaySettings
{
    bool on = false;
    bool pingPong = false;
    float seconds = 0.25f; // a synced time arrives already turned into seconds
    float feedback = 0.35f;
    float amount = 0.3f;
    float spread = 1.0f; // ping-pong width: 0 = both sides alike, 1 = fully alternating
};

// Feedback echo of the mono sum, plain or ping-pong, added on top of the signal, with a
// 6 kHz one-pole in the feedback path. The lines keep running while the delay is off,
// so switching it on brings in what they heard meanwhile.
//
// Threads: prepare() allocates the lines and runs on the preparing thread while no block
// is processed; reset() and process() run on the audio thread. The accessors are for
// tests that hold the block alone.
class FeedbackDelay
{
public:
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void process (float* left, float* right, int numSamples, const DelaySettings& settings) noexcept;

    // The damping one-pole's coefficient at the prepared rate.
    float dampingCoefficient() const noexcept { return dampCoeff; }

private:
    // JUCE's linear line rather than the reverb's DelayBuffer: the two interpolate a
    // fractional time with differently rounded arithmetic, and the echo must keep every
    // sample it had.
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    double sampleRate = 44100.0;
    DelayLine lineLeft { 1 };
    DelayLine lineRight { 1 };
    float dampCoeff = 0.5f;
    float dampLeft = 0.0f;
    float dampRight = 0.0f;
};
