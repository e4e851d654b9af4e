#pragma once

#include "DelayBuffer.h"

#include <array>
#include <cstdint>

// The values of one reverb call.
struct ReverbSettings
{
    bool on = false;
    float room = 0.4f;
    float amount = 0.35f;
    float lowCut = 20.0f;
    float highCut = 20000.0f;
};

// Eight-line feedback delay network with pre-delay, two allpass diffuser chains,
// Walsh-Hadamard mixing, per-line decay and damping, and a low and high cut on the
// stereo tail. The network runs on every sample; the on switch moves only the wet amount.
//
// Threads: prepare() sizes every buffer and belongs to the preparing thread, never while
// process() may run. reset() and process() belong to the audio thread, which alone
// touches the running state between preparations. The accessors are for tests.
class NetworkReverb
{
public:
    static constexpr int numLines = 8;
    static constexpr int numChains = 2;
    static constexpr int allpassesPerChain = 4;

    // Sizes every buffer for the rate, then resets. The network works sample by sample,
    // so the block size sizes nothing.
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void process (float* left, float* right, int numSamples, const ReverbSettings& settings) noexcept;

    int lineBufferLength (int line) const noexcept { return lines[(size_t) line].length(); }
    int allpassLength (int chain, int stage) const noexcept { return diffusers[(size_t) chain][(size_t) stage].length(); }
    int preDelayLength() const noexcept { return preDelay.length(); }
    float nominalLength (int line) const noexcept { return nominalLengths[(size_t) line]; }
    float currentLength (int line) const noexcept { return currentLengths[(size_t) line]; }
    float wet() const noexcept { return wetAmount; }

private:
    float sampleRate = 44100.0f;
    std::array<DelayBuffer, numLines> lines;
    std::array<float, numLines> nominalLengths {};
    std::array<float, numLines> currentLengths {};
    std::array<float, numLines> dampState {};
    std::array<std::array<DelayBuffer, allpassesPerChain>, numChains> diffusers;
    DelayBuffer preDelay;
    std::array<float, 8> toneState {};
    float lfoPhase = 0.0f;
    float wetAmount = 0.0f;

    // A decay gain depends only on its line's length and the call's decay denominator,
    // and the mix gains only on the wet amount: once a glide has settled, the last
    // results are the results. Keys are compared bit for bit.
    std::array<std::uint32_t, numLines> gainKey {};
    std::array<float, numLines> gainValue {};
    std::uint32_t gainDenominatorKey = 0;
    bool gainKeysValid = false;
    std::uint32_t mixKey = 0;
    float mixDry = 1.0f;
    float mixWet = 0.0f;
    bool mixKeyValid = false;
};
