#include "effects/Saturator.h"
#include "EffectTestSignals.h"

#include <gtest/gtest.h>

using namespace effecttest;

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int warmUp = 3000; // on/off and drive smoothing settle long before this

struct Setting
{
    bool on = true;
    float drive = 0.0f;
    int mode = Saturator::soft;
    bool match = false;
};

Saturator prepared()
{
    Saturator s;
    s.prepare (rate, blockSize);
    return s;
}

Stereo saturated (Saturator& sat, Stereo s, const Setting& p)
{
    for (int start = 0; start < s.size(); start += blockSize)
        sat.process (s.left.data() + start, s.right.data() + start, std::min (blockSize, s.size() - start),
                     { p.on, p.drive, p.mode, p.match });
    return s;
}

// `values` after warmUp samples of silence, on both channels.
Stereo afterSilence (const std::vector<float>& values)
{
    Stereo s (warmUp + (int) values.size());
    std::copy (values.begin(), values.end(), s.left.begin() + warmUp);
    std::copy (values.begin(), values.end(), s.right.begin() + warmUp);
    return s;
}

// Undoes the 12 Hz DC blocker on a rendered output whose blocker started from 0, giving
// back the shaped signal that went into it.
std::vector<float> shapedSignal (const std::vector<float>& out)
{
    const float c = 1.0f - std::exp (-75.398224f / (float) rate);
    std::vector<float> y (out.size());
    float dc = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
    {
        y[i] = out[i] / (1.0f - c) + dc;
        dc = y[i] - out[i];
    }
    return y;
}

// The shaped value of the input `x` held for a few samples after silence.
float shapedValue (const Setting& p, float x)
{
    auto sat = prepared();
    const auto y = shapedSignal (saturated (sat, afterSilence ({ x, x, x }), p).left);
    return y[(size_t) warmUp + 1];
}
} // namespace

TEST (Saturator, OffLeavesTheSignalExactlyAsItWas)
{
    const auto input = noise (4096);
    for (int mode = 0; mode <= 5; ++mode)
    {
        auto sat = prepared();
        EXPECT_TRUE (saturated (sat, input, { false, 1.0f, mode, true }) == input) << "mode " << mode;
    }
}

TEST (Saturator, EachModeShapesItsReferenceValues)
{
    struct Case { const char* name; Setting setting; float in, out; };
    const Case cases[] = {
        { "Soft, drive 0: 1 stays 1", { true, 0.0f, Saturator::soft }, 1.0f, 1.0f },
        { "Soft, drive 0: small inputs rise by 1/tanh 1", { true, 0.0f, Saturator::soft }, 0.01f, 0.01f / std::tanh (1.0f) },
        { "Hard, drive 1: clipped at 0.85", { true, 1.0f, Saturator::hard }, 0.5f, 0.85f },
        { "Hard, drive 1: negative side", { true, 1.0f, Saturator::hard }, -0.1f, -0.85f },
        { "Hard, drive 1: below the knee", { true, 1.0f, Saturator::hard }, 0.05f, 0.05f * 18.0f * 0.85f },
        { "Bits, drive 1: 8 steps per unit", { true, 1.0f, Saturator::bits }, 0.3f, 0.225f },
        { "Bits, drive 0: 2048 steps per unit", { true, 0.0f, Saturator::bits }, 0.3f, std::round (0.3f * 2048.0f) / 2048.0f * 0.9f },
        { "Fold, drive 1: argument clamped to 3", { true, 1.0f, Saturator::fold }, 0.5f, std::sin (3.0f) * 0.9f },
        { "Tube, drive 0: offset curve", { true, 0.0f, Saturator::tube }, 0.5f,
          (std::tanh (0.78f) - std::tanh (0.28f)) / std::tanh (1.1f) },
        { "mode 7 shapes like Soft", { true, 0.0f, 7 }, 0.01f, 0.01f / std::tanh (1.0f) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (shapedValue (c.setting, c.in), c.out, 2e-4f) << c.name;
}

// The mode switches at the next call, without a crossfade.
TEST (Saturator, AModeChangeTakesEffectAtTheNextCall)
{
    auto sat = prepared();
    auto warm = saturated (sat, Stereo (warmUp), { true, 1.0f, Saturator::soft });
    Stereo held (3);
    std::fill (held.left.begin(), held.left.end(), 0.3f);
    held.right = held.left;
    const auto out = saturated (sat, held, { true, 1.0f, Saturator::bits });
    warm.left.insert (warm.left.end(), out.left.begin(), out.left.end());
    EXPECT_NEAR (shapedSignal (warm.left)[(size_t) warmUp + 1], 0.225f, 2e-4f);
}

TEST (Saturator, UnknownModesShapeLikeSoft)
{
    const auto input = noise (4096, 0.8f, 3);
    auto reference = prepared();
    const auto soft = saturated (reference, input, { true, 0.6f, Saturator::soft });
    for (const int mode : { 6, 7, -1 })
    {
        auto sat = prepared();
        EXPECT_TRUE (saturated (sat, input, { true, 0.6f, mode }) == soft) << "mode " << mode;
    }
}

TEST (Saturator, HardAtFullDriveTurnsASineIntoASquare)
{
    const auto wave = sine (441, 1000.0, rate, 0.5f).left;
    auto sat = prepared();
    const auto y = shapedSignal (saturated (sat, afterSilence (wave), { true, 1.0f, Saturator::hard }).left);
    int clipped = 0;
    for (size_t i = 0; i < wave.size(); ++i)
        if (std::abs (wave[i]) > 0.06f)
        {
            EXPECT_NEAR (std::abs (y[warmUp + i]), 0.85f, 2e-4f) << i;
            EXPECT_EQ (y[warmUp + i] > 0.0f, wave[i] > 0.0f) << i;
            ++clipped;
        }
    EXPECT_GT (clipped, 400);
}

TEST (Saturator, RateAtFullDriveHoldsEachValueForFortySamples)
{
    std::vector<float> ramp (400);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.001f * (float) (i + 1);
    auto sat = prepared();
    const auto y = shapedSignal (saturated (sat, afterSilence (ramp), { true, 1.0f, Saturator::rate }).left);

    std::vector<int> changes;
    for (int i = warmUp + 1; i < (int) y.size(); ++i)
        if (std::abs (y[(size_t) i] - y[(size_t) i - 1]) > 1e-5f)
            changes.push_back (i);
    ASSERT_GE (changes.size(), 6u);
    for (size_t j = 1; j < changes.size(); ++j)
        EXPECT_EQ (changes[j] - changes[j - 1], 40);
    // The held value is the input at the moment of the hold, at 0.9.
    const int held = changes[1];
    EXPECT_NEAR (y[(size_t) held], 0.9f * ramp[(size_t) (held - warmUp)], 1e-4f);
}

// Silence on both sides must leave the match gain at 1 (both powers are guarded by 1e-9);
// a shaped signal far quieter or louder than the input is matched by at most 4 or 1/4.
TEST (Saturator, MatchGainIsGuardedAndBounded)
{
    {
        auto sat = prepared();
        std::vector<float> values (37000, 0.0f);
        values.push_back (0.5f);
        const auto y = shapedSignal (saturated (sat, afterSilence (values), { true, 0.0f, Saturator::soft, true }).left);
        EXPECT_NEAR (y.back(), std::tanh (0.5f) / std::tanh (1.0f), 0.01f);
    }
    {
        // Bits at drive 1 rounds 0.01 to 0: the gain rises to its bound of 4, and the
        // output stays silent; a louder sample afterwards shows the gain.
        auto sat = prepared();
        const auto out = saturated (sat, afterSilence (std::vector<float> (40000, 0.01f)), { true, 1.0f, Saturator::bits, true });
        for (int i = warmUp; i < out.size(); ++i)
            ASSERT_LT (std::abs (out.left[(size_t) i]), 1e-6f) << i;
        EXPECT_NEAR (sat.matchGain(), 4.0f, 1e-4f);
        Stereo loud (1);
        loud.left[0] = loud.right[0] = 0.5f;
        const float c = 1.0f - std::exp (-75.398224f / (float) rate);
        const auto pulse = saturated (sat, loud, { true, 1.0f, Saturator::bits, true });
        EXPECT_NEAR (pulse.left[0] / (0.45f * (1.0f - c)), 4.0f, 0.02f);
    }
    {
        // Soft at drive 1 raises a quiet sine 18 times; the match cuts by at most 1/4.
        auto sat = prepared();
        const auto input = sine (60000, 1000.0, rate, 0.001f);
        const auto out = saturated (sat, input, { true, 1.0f, Saturator::soft, true });
        const double gain = amplitudeAt (out.left, 1000.0, rate, 50000, 4410) / 0.001;
        EXPECT_NEAR (gain, 0.25 * 18.0 / std::tanh (18.0), 0.05);
    }
}

// Once faded out, the saturator leaves the signal alone and its state is frozen: what it
// hears while off changes nothing about how it resumes.
TEST (Saturator, FadingOutFreezesTheState)
{
    const auto on = noise (4000, 0.7f, 5);
    const auto fading = noise (1000, 0.9f, 6);
    const auto whileOff = noise (5000, 0.9f, 8);
    const auto afterwards = noise (2000, 0.7f, 7);
    const Setting onSetting { true, 0.8f, Saturator::tube, true };
    Setting offSetting = onSetting;
    offSetting.on = false;

    auto heard = prepared(), deaf = prepared();
    for (auto* sat : { &heard, &deaf })
    {
        saturated (*sat, on, onSetting);
        const auto fadeOut = saturated (*sat, fading, offSetting);
        EXPECT_NE (fadeOut.left[10], fading.left[10]);
        EXPECT_EQ (fadeOut.left[999], fading.left[999]);
    }

    EXPECT_TRUE (saturated (heard, whileOff, offSetting) == whileOff);
    saturated (deaf, Stereo (whileOff.size()), offSetting);

    EXPECT_EQ (heard.dcLeft(), deaf.dcLeft());
    EXPECT_EQ (heard.wetPower(), deaf.wetPower());
    EXPECT_EQ (heard.matchGain(), deaf.matchGain());
    EXPECT_TRUE (saturated (heard, afterwards, onSetting) == saturated (deaf, afterwards, onSetting));
}

// ---------------------------------------------------------------------------------------
// The vector curves against the scalar reference.

#include "ScalarSaturator.h"

#include <hwy/targets.h>

#include <cstdio>

namespace
{
// How far each mode's output may lie from the scalar reference on full-scale input.
// Hard, Bits and Rate round exactly as the scalar code; Soft, Tube and Fold carry the
// vector tanh's and sin's few ULP through the DC blocker and the match gain.
struct ModeBound
{
    int mode;
    float bound;
};
constexpr ModeBound modeBounds[] = {
    { Saturator::soft, 1e-6f }, { Saturator::tube, 1e-6f }, { Saturator::hard, 0.0f },
    { Saturator::fold, 1e-6f }, { Saturator::bits, 0.0f },  { Saturator::rate, 0.0f },
};

std::vector<Stereo> fullScaleSignals()
{
    return { noise (20000, 1.0f, 11), sine (20000, 110.0, rate, 1.0f), sine (20000, 3100.0, rate, 1.0f) };
}

// The largest difference between Saturator and the reference over a run that glides in
// from reset, settles, glides to another drive, fades out and back in, in stretches of
// uneven lengths (so that every sample position in a vector and in a tail is met).
float largestDifference (const Stereo& input, int mode, bool match)
{
    Saturator vectorised;
    vectorised.prepare (rate, blockSize);
    ScalarSaturator reference;
    reference.prepare (rate);
    Stereo a = input, b = input;
    const int lengths[] = { 512, 37, 1, 300, 333, 256, 511, 3 };
    float worst = 0.0f;
    int start = 0;
    for (int k = 0; start < input.size(); ++k)
    {
        const int n = std::min (lengths[k % 8], input.size() - start);
        const float share = (float) start / (float) input.size();
        const SaturationSettings p { share < 0.6f || share > 0.75f, share < 0.4f ? 0.8f : 0.3f, mode, match };
        vectorised.process (a.left.data() + start, a.right.data() + start, n, p);
        reference.process (b.left.data() + start, b.right.data() + start, n, p);
        for (int i = start; i < start + n; ++i)
            worst = std::max ({ worst, std::abs (a.left[(size_t) i] - b.left[(size_t) i]),
                                std::abs (a.right[(size_t) i] - b.right[(size_t) i]) });
        start += n;
    }
    return worst;
}

void expectEveryModeWithinItsBound (const char* path)
{
    const auto signals = fullScaleSignals();
    for (const auto& m : modeBounds)
        for (const bool match : { false, true })
        {
            float worst = 0.0f;
            for (const auto& s : signals)
                worst = std::max (worst, largestDifference (s, m.mode, match));
            EXPECT_LE (worst, m.bound) << path << ", mode " << m.mode << (match ? ", matched" : "");
            std::printf ("[ %s ] mode %d%s: largest difference %.3g\n", path, m.mode, match ? " matched" : "", (double) worst);
        }
}

// Forces one Highway target for the scope, then lets the CPU choose again.
struct ForcedTarget
{
    explicit ForcedTarget (std::int64_t target) { hwy::SetSupportedTargetsForTest (target); }
    ~ForcedTarget() { hwy::SetSupportedTargetsForTest (0); }
};
} // namespace

TEST (Saturator, VectorCurvesStayWithinTheirBoundOfTheScalarReference)
{
    EXPECT_TRUE (SaturationKernel::isAvailable (SaturationKernel::selected()));
    expectEveryModeWithinItsBound (hwy::TargetName (SaturationKernel::selected()));
}

TEST (Saturator, EachInstructionSetPathStaysWithinTheBound)
{
    int ran = 0;
    // HWY_STATIC_TARGET is the baseline x86-64 fallback (SSE2, one lane at a time).
    for (const std::int64_t target : { HWY_AVX3, HWY_AVX2, HWY_SSE4, HWY_SSSE3, HWY_STATIC_TARGET })
    {
        if (! SaturationKernel::isAvailable (target))
        {
            std::printf ("[ %s ] not available here, skipped\n", hwy::TargetName (target));
            continue;
        }
        const ForcedTarget forced (target);
        Saturator sat;
        sat.prepare (rate, blockSize);
        ASSERT_EQ (sat.instructionSet(), target) << hwy::TargetName (target);
        expectEveryModeWithinItsBound (hwy::TargetName (target));
        ++ran;
    }
    // At least the baseline path runs on every x86-64.
    EXPECT_GE (ran, 1);
    Saturator afterwards;
    afterwards.prepare (rate, blockSize);
    EXPECT_EQ (afterwards.instructionSet(), SaturationKernel::selected());
}
