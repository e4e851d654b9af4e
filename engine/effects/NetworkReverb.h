#pragma once

#include "DelayBuffer.h"

#include <array>
#include <cstdint>

// Eight-line feedback delay network with pre-delay, two allpass diffuser chains,
// Walsh-Hadamard mixing, per-line decay and damping, and a low and high cut on the
// stereo tail. The network runs on every sample; the on switch moves only the wet amount.
class NetworkReverb
{
public:
    static constexpr int numLines = 8;
    static constexpr int numChains = 2;
    static constexpr int allpassesPerChain = 4;

    // Sizes every buffer for the rate, then resets. Preparing thread only.
    void prepare (double sampleRate);
    void reset();

    void process (float* left, float* right, int numSamples,
                  float room, float amount, bool on, float lowCut, float highCut) noexcept;

    // The same processing with every decay gain and mix gain computed afresh on each
    // sample: the reference that process's reuse of unchanged results is held to.
    void processWithoutReuse (float* left, float* right, int numSamples,
                              float room, float amount, bool on, float lowCut, float highCut) noexcept;

    float sampleRate = 44100.0f;
    std::array<DelayBuffer, numLines> lines;
    std::array<float, numLines> nominalLength {};
    std::array<float, numLines> currentLength {};
    std::array<float, numLines> dampState {};
    std::array<std::array<DelayBuffer, allpassesPerChain>, numChains> diffusers;
    DelayBuffer preDelay;
    std::array<float, 8> toneState {};
    float lfoPhase = 0.0f;
    float wet = 0.0f;

private:
    template <bool reuse>
    void run (float* left, float* right, int numSamples,
              float room, float amount, bool on, float lowCut, float highCut) noexcept;

    // A decay gain depends only on its line's length and the call's decay denominator,
    // and the mix gains only on `wet`: once a glide has settled, the last results are
    // the results. Keys are compared bit for bit.
    std::array<std::uint32_t, numLines> gainKey {};
    std::array<float, numLines> gainValue {};
    std::uint32_t gainDenominatorKey = 0;
    bool gainKeysValid = false;
    std::uint32_t mixKey = 0;
    float mixDry = 1.0f;
    float mixWet = 0.0f;
    bool mixKeyValid = false;
};
