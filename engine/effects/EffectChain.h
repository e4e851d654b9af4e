#pragma once

#include "FilterSection.h"
#include "FxParams.h"
#include "NetworkReverb.h"
#include "Saturator.h"
#include "voices/SamplerEngine.h"

#include <juce_dsp/juce_dsp.h>
#include <array>

// Effect ids, as the effect-order rows and the page use them.
namespace EffectId
{
enum : int { delay = 0, reverb = 1, saturation = 2, filter = 3 };
}

inline constexpr int numEffectOrders = 24;
using EffectOrderTable = std::array<std::array<int, 4>, numEffectOrders>;

// The permutations of (0, 1, 2, 3) in lexicographic order; row r is "fxOrder" r.
EffectOrderTable buildEffectOrderTable();

// The table, built on first use and shared by every instance in the process.
const EffectOrderTable& effectOrderTable();

// Delay, reverb, saturation and filter, run in one of 24 orders after the voices.
// The effects' states are public so that tests can inspect them; only the audio
// thread touches them between preparations.
class EffectChain
{
public:
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    EffectChain();

    // Allocates every effect's storage. Never called while a block is processed.
    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    // One stretch of a block between two MIDI events: the voices, then the effects.
    void renderSegment (SamplerEngine& engine, juce::AudioBuffer<float>& buffer,
                        int startSample, int numSamples, const FxParams& fx);

    // Feedback echo of the mono sum, plain or ping-pong, added on top of the signal.
    void processDelay (float* left, float* right, int numSamples, const FxParams& fx) noexcept;

    double sampleRate = 44100.0;
    Saturator saturator;
    FilterSection filter;
    DelayLine delayLeft { 1 };
    DelayLine delayRight { 1 };
    NetworkReverb reverb;
    float delayDampCoeff = 0.5f;
    float delayDampLeft = 0.0f;
    float delayDampRight = 0.0f;
};
