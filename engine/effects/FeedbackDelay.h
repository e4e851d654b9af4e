#pragma once

#include <vector>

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
    // The two lines share one interleaved buffer (left, right of each step side by
    // side), so that a step reads and writes one place for both. Reads and the
    // interpolation follow juce::dsp::DelayLine<float, Linear> to the bit (the same
    // length, index walk and arithmetic), because the echo must keep every sample it
    // had; the reverb's DelayBuffer rounds a fractional time differently.
    template <bool pingPong, bool on>
    void run (float* left, float* right, int numSamples, int delayInt, float delayFrac,
              float fb, float spread, float amount) noexcept;

    double sampleRate = 44100.0;
    std::vector<float> lines; // 2 * lineSize
    int lineSize = 4;
    int position = 0; // where the next step writes; it reads delayInt and one further on
    float dampCoeff = 0.5f;
    float dampLeft = 0.0f;
    float dampRight = 0.0f;
};
