#pragma once

#include "FeedbackDelay.h"
#include "FilterSection.h"
#include "FxParams.h"
#include "NetworkReverb.h"
#include "Saturator.h"
#include "voices/SamplerEngine.h"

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
//
// Threads: prepare() allocates every block's storage on the preparing thread while no
// block is processed; reset() and renderSegment() run on the audio thread, which alone
// touches the blocks between preparations. The accessors are for tests that hold the
// chain while it is not processing.
class EffectChain
{
public:
    EffectChain();

    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    // One stretch of a block between two MIDI events: the voices, then the effects.
    void renderSegment (SamplerEngine& engine, juce::AudioBuffer<float>& buffer,
                        int startSample, int numSamples, const FxParams& fx);

    const NetworkReverb& reverb() const noexcept { return reverbBlock; }
    const Saturator& saturator() const noexcept { return saturatorBlock; }
    const FilterSection& filter() const noexcept { return filterBlock; }

private:
    FeedbackDelay delayBlock;
    NetworkReverb reverbBlock;
    Saturator saturatorBlock;
    FilterSection filterBlock;
};
