#pragma once

#include <cstdint>

// The vector halves of voice rendering. The voice loop walks a stretch of samples
// in order (stage changes, and the read position while a glide moves it: each step
// depends on the last) and records read positions and stage times, counted from
// fixed points where it can; these kernels fill those counted runs, compute the
// envelope levels and mix
// the voice into the output for the whole stretch at once, on the widest
// instruction set the CPU offers (chosen at run time, so that the module runs on
// any x86-64).
namespace VoiceKernel
{
// One envelope stage over a stretch of samples: for each stage time s,
//   u = min (s / length, 1), falling ? 1 - u : u, times start, in double,
//   raised to exponent and narrowed to float, then times scale plus offset in float.
// An exponent of 1 leaves the base as it is (straight stages are exact). Other
// exponents (between 1/4 and 4) narrow the base first and raise it in float: the
// power is then within a few 1e-7 of the double power's, absolute, on bases in
// [0, 1]; a base of 0 gives 0 and a base of 1 gives 1.
struct Stage
{
    double length = 1.0;
    double exponent = 1.0;
    double start = 1.0;
    bool falling = false;
    float scale = 1.0f;
    float offset = 0.0f;
};

void stageLevels (const Stage& stage, const double* stageTime, int numSamples, float* level) noexcept;

// The same for the stage times (firstCount + j) * dt, j from 0: the levels are those
// of stageLevels on the times so computed, bit for bit.
void countedStageLevels (const Stage& stage, double firstCount, double dt, int numSamples, float* level) noexcept;

// Adds one voice to the output: at read position p, the sample linearly
// interpolated between frames (int) p and (int) p + 1, times level times
// velocityGain times the region's fade gain. Every step rounds exactly as the
// plain scalar expression does, so the result is the same on every instruction set.
struct Mix
{
    const float* left = nullptr;
    const float* right = nullptr; // may equal left
    // Frames readable from both channels. Where a vector's reads fall inside one
    // window of frames (playback ratios up to about 1), they are loaded whole and
    // shuffled instead of gathered; 0 gathers every read.
    int frames = 0;
    double regionStart = 0.0, regionEnd = 0.0;
    double fadeInLength = 1.0, fadeOutLength = 1.0; // in frames, above 0
    float velocityGain = 1.0f;
};

void mix (const Mix& voice, const double* position, const float* level, int numSamples, float* outLeft,
          float* outRight) noexcept;

// Read positions counted from a fixed point: for j from 0 to numSamples - 1,
// position[j] = origin + (firstCount + j) * advance, the product and the sum rounded
// on their own, as the plain scalar expression does, so the same on every
// instruction set (the counts are whole numbers, exact in double).
struct Counted
{
    double origin = 0.0, firstCount = 1.0, advance = 1.0;
};

void counted (const Counted& c, int numSamples, double* position) noexcept;

// Instruction sets, as Highway's target bits (HWY_SCALAR, the portable fallback; HWY_SSSE3, HWY_SSE4,
// HWY_AVX2, HWY_AVX3).
// Whether the kernels were built for the target and the CPU runs it (while no
// target is forced with hwy::SetSupportedTargetsForTest).
bool isAvailable (std::int64_t target) noexcept;

// The target that the kernels run on now.
std::int64_t selected() noexcept;

// Its name, for test and benchmark output.
const char* selectedName() noexcept;
} // namespace VoiceKernel
