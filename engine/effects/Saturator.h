#pragma once

#include <array>
#include <cstdint>

// The values of one call; the defaults are the parameters' defaults.
struct SaturationSettings
{
    bool on = false;
    float drive = 0.35f;
    int mode = 0;
    bool match = true;
};

namespace saturationkernel
{
struct ShapeJob;
}

// The instruction sets the shaping curves are built for, named by Highway's target bits:
// HWY_AVX3 (AVX-512), HWY_AVX2, HWY_SSE4, HWY_SSSE3, and the baseline fallback that runs
// on any x86-64 (HWY_STATIC_TARGET, one lane at a time with SSE2).
namespace SaturationKernel
{
// Whether `target` (one target bit) is built in and runs on this CPU.
bool isAvailable (std::int64_t target) noexcept;

// The target a Saturator prepared now uses: the best the CPU runs, or the one forced
// with hwy::SetSupportedTargetsForTest.
std::int64_t selected() noexcept;
} // namespace SaturationKernel

// Stereo waveshaper with six modes, a 12 Hz DC blocker, and an optional level match
// that keeps the shaped signal near the input's loudness. Switching on or off
// crossfades; once faded out the signal passes untouched and the state is frozen.
// The curves of a stretch are shaped with the vector units into a scratch chunk; the
// glides, the DC blockers, the followers, the match gain and the Rate mode's hold are
// recursive and run sample by sample after it.
//
// Threads: prepare() runs on the preparing thread while no block is processed (it picks
// the instruction set); reset() and process() run on the audio thread, which alone owns
// the running state and the scratch between preparations. The accessors are for tests,
// read on the thread that processes.
class Saturator
{
public:
    enum Mode : int { soft = 0, tube = 1, hard = 2, fold = 3, bits = 4, rate = 5 };

    void prepare (double sampleRate, int maximumBlockSize);

    // Clears the running states (DC blockers, smoothing, followers, match gain); the
    // Rate mode's hold values are left as they are.
    void reset() noexcept;

    void process (float* left, float* right, int numSamples, const SaturationSettings& settings) noexcept;

    float onMix() const noexcept { return mix; }
    float dcLeft() const noexcept { return dcL; }
    float wetPower() const noexcept { return wetPow; }
    float matchGain() const noexcept { return gain; }
    // The Highway target of the shaping kernel in use.
    std::int64_t instructionSet() const noexcept { return kernelTarget; }

private:
    // Stretches are shaped this many samples at a time: the scratch stays in the first
    // level cache, and no stretch length needs an allocation.
    static constexpr int chunkSize = 256;

    struct Stretch
    {
        bool on;
        int mode;
        bool match;
        float target, cF, cDC, driveGoal;
    };

    void chooseKernel() noexcept;
    void processChunk (float* left, float* right, int numSamples, const Stretch& stretch) noexcept;

    float sampleRate = 44100.0f;
    float dcL = 0.0f;
    float dcR = 0.0f;
    float mix = 0.0f;
    float drive = 0.0f;
    float dryPow = 0.0f;
    float wetPow = 0.0f;
    float gain = 1.0f;
    float holdLeft = 0.0f;
    float holdRight = 0.0f;
    float holdPhase = 0.0f;
    float holdPeriod = 1.0f;

    // The shaping curve's normaliser or step count of the last sample, and what it was
    // worked out from.
    bool curveValid = false;
    int curveMode = 0;
    std::uint32_t curveDriveBits = 0;
    int curveShape = soft;
    float curveScale = 1.0f;

    void (*shapeKernel) (const saturationkernel::ShapeJob*) = nullptr;
    std::int64_t kernelTarget = 0;

    // Per sample of a chunk: the shaped signal, and while gliding the mix, drive, r and
    // curve value of each sample.
    alignas (64) std::array<float, chunkSize> wetLeft {};
    alignas (64) std::array<float, chunkSize> wetRight {};
    alignas (64) std::array<float, chunkSize> mixAt {};
    alignas (64) std::array<float, chunkSize> driveAt {};
    alignas (64) std::array<float, chunkSize> rAt {};
    alignas (64) std::array<float, chunkSize> scaleAt {};
};
