#pragma once

#include "DelayBuffer.h"

#include <array>
#include <cstdint>
#include <vector>

// The values of one reverb call.
struct ReverbSettings
{
    bool on = false;
    float room = 0.4f;
    float amount = 0.35f;
    float lowCut = 20.0f;
    float highCut = 20000.0f;
};

// The network's working state: private to NetworkReverb, and laid out for its vector
// kernels, which take the eight lines as one eight-wide vector.
struct ReverbNetworkState
{
    static constexpr int numLines = 8;

    // The eight lines one after another in one allocation, so that the eight reads of a
    // sample are one gather from one base; each line is its own circle of lineLength
    // slots, followed by a copy of its first slot, so that the two slots of an
    // interpolated read are adjacent in memory.
    std::vector<float> lineStorage;
    alignas (32) std::array<std::int32_t, numLines> lineStart {};
    alignas (32) std::array<std::int32_t, numLines> lineLength {};
    alignas (32) std::array<std::int32_t, numLines> writePos {};
    alignas (32) std::array<float, numLines> nominalLength {};
    alignas (32) std::array<float, numLines> currentLength {};
    alignas (32) std::array<float, numLines> dampState {};
    // A decay gain depends only on its line's length and the call's decay denominator:
    // while no length moves, the last gains are the gains. gainsValid is cleared when the
    // denominator changes.
    alignas (32) std::array<float, numLines> gainLength {};
    alignas (32) std::array<float, numLines> gainValue {};
    bool gainsValid = false;
    // Samples since the gains were last computed exactly (see the kernel).
    int gainSteps = 0;
    float gainDenominator = 0.0f;

    // A stretch's diffused input, and per sample its eight modulation offsets, which the
    // network replaces with its eight line outputs; sized by prepare for the largest block.
    std::vector<float> diffused;
    std::vector<float> lineValues;
    // The two diffuser chains' signals over a stretch, one after the other.
    std::vector<float> chainWork;
    // The network defers its writes by at most this many samples (see the kernel); set by
    // prepare from the shortest look-back.
    static constexpr int maxChunk = 32;
    int chunkLimit = 1;

    std::array<std::array<DelayBuffer, 4>, 2> diffusers;
    DelayBuffer preDelay;
    std::array<float, 8> toneState {};
    float lfoPhase = 0.0f;
    // The modulation's segment: the phase at its start and how many of its samples are
    // done (see the kernel).
    static constexpr int modulationSegment = 16;
    float segmentPhase = 0.0f;
    int segmentPosition = 0;
    float wet = 0.0f;
    // The mix gains depend only on the wet amount; keys compared bit for bit.
    std::uint32_t mixKey = 0;
    float mixDry = 1.0f;
    float mixWet = 0.0f;
    bool mixKeyValid = false;
};

// Eight-line feedback delay network with pre-delay, two allpass diffuser chains,
// Walsh-Hadamard mixing, per-line decay and damping, and a low and high cut on the
// stereo tail. The network runs on every sample; the on switch moves only the wet amount.
// The eight lines run as one vector on the best instruction set of the CPU (chosen at
// run time, from SSSE3 to AVX-512, with a portable fallback).
//
// Threads: prepare() sizes every buffer and belongs to the preparing thread, never while
// process() may run. reset() and process() belong to the audio thread, which alone
// touches the running state between preparations. The accessors are for tests.
class NetworkReverb
{
public:
    static constexpr int numLines = ReverbNetworkState::numLines;
    static constexpr int numChains = 2;
    static constexpr int allpassesPerChain = 4;

    // Sizes every buffer for the rate and the block size, then resets; longer calls are
    // taken in stretches. Also makes the run-time choice of instruction set, so that the
    // audio thread never does.
    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void process (float* left, float* right, int numSamples, const ReverbSettings& settings) noexcept;

    int lineBufferLength (int line) const noexcept { return state.lineLength[(size_t) line]; }
    int allpassLength (int chain, int stage) const noexcept { return state.diffusers[(size_t) chain][(size_t) stage].length(); }
    int preDelayLength() const noexcept { return state.preDelay.length(); }
    float nominalLength (int line) const noexcept { return state.nominalLength[(size_t) line]; }
    float currentLength (int line) const noexcept { return state.currentLength[(size_t) line]; }
    float wet() const noexcept { return state.wet; }

private:
    float sampleRate = 44100.0f;
    ReverbNetworkState state;
};

// The instruction-set paths of the network.
namespace ReverbKernel
{
// Highway's name of the path that process() takes on this CPU now ("AVX2", "SSE4", ...);
// follows hwy::SetSupportedTargetsForTest, so a test can see which path it forced.
const char* selectedName() noexcept;
} // namespace ReverbKernel
