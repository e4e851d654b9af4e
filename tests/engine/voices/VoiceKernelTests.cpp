// The voices' vector kernels against plain scalar references, on every instruction
// set that the CPU runs, each forced in turn: the envelope stages within a stated
// tolerance of the double-precision power (straight stages exactly), the mixing
// bit for bit, and a whole voice through the engine.

#include "EngineTestSupport.h"
#include "voices/VoiceKernels.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace enginetest;

namespace
{
// A curved level may differ from the scalar double power's by the float power's
// rounding (the base is narrowed before the power, which runs in float): at most this
// much absolute on levels of full scale (the largest seen, over two million bases for
// each of 80 exponents from 1/4 to 4 on the scalar, SSSE3, SSE4 and AVX2 paths, is
// 1.8e-7). Straight stages, and a base of 0 or 1, are exact.
constexpr double absoluteTolerance = 1.0e-6;

bool withinTolerance (float got, float want)
{
    return std::abs ((double) got - (double) want) <= absoluteTolerance;
}

struct Rig
{
    SamplerEngine engine;

    explicit Rig (SampleDataPtr sample)
    {
        engine.prepare (48000.0);
        engine.params = baseParams (true);
        engine.setSample (std::move (sample));
    }

    const VoiceSlot& v() const { return engine.voice (0); }
};

// Runs check once per instruction set that the kernels were built for and the CPU
// has, with that set forced; returns the names of those that ran.
template <typename Check>
std::string onEveryTarget (Check check)
{
    hwy::SetSupportedTargetsForTest (0);
    std::vector<std::int64_t> targets;
    for (std::int64_t t : { (std::int64_t) HWY_SCALAR, (std::int64_t) HWY_EMU128, (std::int64_t) HWY_SSSE3, (std::int64_t) HWY_SSE4,
                            (std::int64_t) HWY_AVX2, (std::int64_t) HWY_AVX3 })
        if (VoiceKernel::isAvailable (t))
            targets.push_back (t);

    std::string ran;
    for (auto t : targets)
    {
        hwy::SetSupportedTargetsForTest (t);
        EXPECT_EQ (VoiceKernel::selected(), t) << hwy::TargetName (t);
        SCOPED_TRACE (hwy::TargetName (t));
        check();
        ran += std::string (ran.empty() ? "" : " ") + hwy::TargetName (t);
    }
    hwy::SetSupportedTargetsForTest (0);
    return ran;
}

// The scalar formula the kernel stands for.
float scalarStageLevel (const VoiceKernel::Stage& st, double time)
{
    const double u = std::min (time / st.length, 1.0);
    const double base = st.start * (st.falling ? 1.0 - u : u);
    const float power = st.exponent == 1.0 ? (float) base : (float) std::pow (base, st.exponent);
    return power * st.scale + st.offset;
}

VoiceKernel::Stage stageFor (int which, float curve)
{
    VoiceKernel::Stage st;
    st.exponent = (double) std::pow (4.0f, curve);
    switch (which)
    {
        case 0: st.length = 0.01; break; // attack
        case 1: st.length = 0.05; st.falling = true; st.scale = 1.0f - 0.6f; st.offset = 0.6f; break; // decay to 0.6
        case 2: st.length = 0.04; st.falling = true; st.scale = 0.7f; break; // release from 0.7
        default: st.length = 0.012; st.exponent = 1.0; st.start = 0.8; st.falling = true; break; // kill fade
    }
    return st;
}
} // namespace

TEST (VoiceKernels, StageLevelsFollowTheScalarPowerOnEveryInstructionSet)
{
    // Stage times as the voice makes them (the stage's sample count times the sample
    // period), past the stage's length so that the clamp at 1 is included.
    std::vector<double> stageTimes;
    while (stageTimes.size() < 3000)
        stageTimes.push_back ((double) (stageTimes.size() + 1) * (1.0 / 48000.0));
    stageTimes.push_back (0.0);

    double worst = 0.0;
    const auto ran = onEveryTarget ([&] {
        for (int which = 0; which < 4; ++which)
            for (float curve : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f })
            {
                const auto st = stageFor (which, curve);
                // And the bases next to 0 and 1, where the float's range and rounding
                // matter: times a tiny fraction of the length from either end.
                auto times = stageTimes;
                for (double f : { 1e-300, 1e-44, 1e-39, 1e-30, 1e-12, 1e-7 })
                    times.insert (times.end(), { f * st.length, st.length - f * st.length });
                for (double t = st.length; times.size() < stageTimes.size() + 20;)
                    times.push_back (t = std::nextafter (t, 0.0));
                std::vector<float> got (times.size(), -1.0f);
                // Stretches of several lengths: whole vectors and every kind of rest.
                size_t at = 0;
                for (size_t piece = 1; at < times.size(); piece = piece * 3 + 1)
                {
                    const size_t n = std::min (piece, times.size() - at);
                    VoiceKernel::stageLevels (st, times.data() + at, (int) n, got.data() + at);
                    at += n;
                }
                for (size_t k = 0; k < times.size(); ++k)
                {
                    const float want = scalarStageLevel (st, times[k]);
                    if (st.exponent == 1.0)
                        ASSERT_EQ (got[k], want) << "straight stage " << which << " at " << k;
                    else
                        ASSERT_PRED2 (withinTolerance, got[k], want) << "stage " << which << " curve " << curve << " at " << k;
                    worst = std::max (worst, std::abs ((double) got[k] - want));
                }
                // The ends are exact: a rising stage reaches 1, a falling one its floor.
                EXPECT_EQ (got[2999], st.falling ? st.offset : 1.0f) << which << " " << curve;
            }
    });
    std::printf ("stage levels checked on: %s; largest absolute difference %.3g\n", ran.c_str(), worst);
    EXPECT_FALSE (ran.empty());
}

TEST (VoiceKernels, MixingIsExactOnEveryInstructionSet)
{
    // A 600-frame stereo sample, a region of [40, 560) with fades of 30 and 50 frames;
    // positions across the whole region at uneven steps, so that both fades, the
    // middle and the fractions between frames all occur.
    const int frames = 600;
    std::vector<float> srcL ((size_t) frames), srcR ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        srcL[(size_t) i] = std::sin ((float) i * 0.37f);
        srcR[(size_t) i] = 0.5f * std::cos ((float) i * 0.11f) - 0.2f;
    }
    std::vector<double> position;
    std::vector<float> level;
    for (double p = 40.3; p < 560.0; p += 0.731 + 0.2 * std::sin (p))
    {
        position.push_back (p);
        level.push_back (0.2f + 0.7f * (float) ((position.size() * 7) % 11) / 11.0f);
    }

    const auto ran = onEveryTarget ([&] {
        for (bool stereo : { true, false })
        {
            VoiceKernel::Mix m;
            m.left = srcL.data();
            m.right = stereo ? srcR.data() : srcL.data();
            m.regionStart = 40.0;
            m.regionEnd = 560.0;
            m.fadeInLength = 30.0;
            m.fadeOutLength = 50.0;
            m.velocityGain = 0.83f;

            const size_t n = position.size();
            std::vector<float> wantL (n, 0.25f), wantR (n, -0.5f), gotL (wantL), gotR (wantR);
            for (size_t k = 0; k < n; ++k)
            {
                const double p = position[k];
                const int i = (int) p;
                const float f = (float) (p - (double) i);
                const float sL = f * m.left[i + 1] + (1.0f - f) * m.left[i];
                const float sR = f * m.right[i + 1] + (1.0f - f) * m.right[i];
                const double fromStart = p - m.regionStart, toEnd = m.regionEnd - p;
                const float fade = fromStart >= m.fadeInLength && toEnd >= m.fadeOutLength
                                       ? 1.0f
                                       : (float) std::clamp (std::min (toEnd / m.fadeOutLength, fromStart / m.fadeInLength), 0.0, 1.0);
                const float gain = (level[k] * m.velocityGain) * fade;
                wantL[k] += sL * gain;
                wantR[k] += sR * gain;
            }
            size_t at = 0;
            for (size_t piece = 1; at < n; piece = piece * 2 + 1)
            {
                const size_t len = std::min (piece, n - at);
                VoiceKernel::mix (m, position.data() + at, level.data() + at, (int) len, gotL.data() + at, gotR.data() + at);
                at += len;
            }
            EXPECT_EQ (gotL, wantL) << (stereo ? "stereo" : "mono");
            EXPECT_EQ (gotR, wantR) << (stereo ? "stereo" : "mono");
        }
    });
    std::printf ("mixing checked on: %s\n", ran.c_str());
}

TEST (VoiceKernels, CountedPositionsAndStageTimesAreExactOnEveryInstructionSet)
{
    // Counts far from 0 (an hour's samples) and an advance that is no short binary
    // fraction, so that any fused or reordered rounding shows; lengths that end on
    // whole vectors and on every kind of rest, and none at all.
    const VoiceKernel::Counted c { 1234.5678, 1.7e8 + 1.0, 0.91875 * 1.0594630943592953 };
    const double dt = 1.0 / 44100.0;
    const auto ran = onEveryTarget ([&] {
        for (int n : { 0, 1, 3, 4, 7, 8, 9, 17, 128 })
        {
            std::vector<double> position ((size_t) n + 1, -1.0);
            VoiceKernel::counted (c, n, position.data());
            for (int j = 0; j < n; ++j)
                ASSERT_EQ (position[(size_t) j], c.origin + (c.firstCount + (double) j) * c.advance) << n << " " << j;
            EXPECT_EQ (position[(size_t) n], -1.0) << "nothing written past the end";

            // Levels from counted stage times are those from the times themselves,
            // for each kind of stage, from the start of a stage and from deep in it.
            for (int which = 0; which < 4; ++which)
                for (float curve : { -0.5f, 0.0f, 1.0f })
                    for (double first : { 1.0, 317.0, 1.0e6 })
                    {
                        const auto st = stageFor (which, curve);
                        std::vector<double> times ((size_t) n);
                        for (int j = 0; j < n; ++j)
                            times[(size_t) j] = (first + (double) j) * dt;
                        std::vector<float> want ((size_t) n + 1, -1.0f), got ((size_t) n + 1, -1.0f);
                        VoiceKernel::stageLevels (st, times.data(), n, want.data());
                        VoiceKernel::countedStageLevels (st, first, dt, n, got.data());
                        ASSERT_EQ (got, want) << n << " " << which << " " << curve << " " << first;
                    }
        }
    });
    std::printf ("counting checked on: %s\n", ran.c_str());
    EXPECT_FALSE (ran.empty());
}

TEST (VoiceKernels, AVoiceThroughEveryStageMatchesTheScalarEnvelope)
{
    // Note 60 of a constant 48 kHz sample reads whole frames: the output is the level
    // times the velocity gain times the 2 ms fade-in. The reference walks the stages
    // with the scalar power; straight stages must match it exactly.
    constexpr float gain = 0.83f;
    constexpr double dt = 1.0 / 48000.0;
    // The engine's stage lengths are the parameters' floats, widened.
    const double attack = (double) 0.01f, decay = (double) 0.02f, release = (double) 0.03f;
    const float sustain = 0.5f;

    for (float curve : { -1.0f, -0.5f, 0.0f, 0.3f, 1.0f })
    {
        const double exponent = (double) std::pow (4.0f, curve);
        const auto powerOf = [exponent] (double base) {
            return exponent == 1.0 ? (float) base : (float) std::pow (base, exponent);
        };
        std::vector<float> want;
        float releaseFrom = 0.0f;
        double time = 0.0;
        int stage = 0;
        for (int j = 0; j < 4000; ++j)
        {
            if (j == 2000)
            {
                stage = 3;
                time = 0.0;
            }
            time += dt;
            float level = sustain;
            if (stage == 0)
            {
                level = powerOf (std::min (time / attack, 1.0));
                if (time >= attack)
                    stage = 1, time = 0.0;
            }
            else if (stage == 1)
            {
                level = powerOf (1.0 - std::min (time / decay, 1.0)) * (1.0f - sustain) + sustain;
                if (time >= decay)
                    stage = 2, time = 0.0, level = sustain;
            }
            else if (stage == 3)
            {
                level = powerOf (1.0 - std::min (time / release, 1.0)) * releaseFrom;
                if (time >= release)
                    break;
            }
            if (stage != 3)
                releaseFrom = level;
            const float fade = (float) std::min ((double) (j + 1) / 96.0, 1.0);
            want.push_back ((level * gain) * fade);
        }

        onEveryTarget ([&] {
            Rig rig (constantSample (48000));
            auto& p = rig.engine.params;
            p.adsrOn = true;
            p.attack = (float) attack;
            p.decay = (float) decay;
            p.sustain = sustain;
            p.release = (float) release;
            p.curveA = p.curveD = p.curveR = curve;
            rig.engine.triggerNote (60, 0.787f);
            auto out = render (rig.engine, 2000, 333);
            rig.engine.releaseNote (60);
            const auto tail = render (rig.engine, 2000, 333);
            out.left.insert (out.left.end(), tail.left.begin(), tail.left.end());
            EXPECT_FALSE (rig.v().active);

            for (size_t j = 0; j < out.size(); ++j)
            {
                const float w = j < want.size() ? want[j] : 0.0f;
                if (curve == 0.0f)
                    ASSERT_EQ (out[j], w) << "curve 0 at " << j;
                else
                    ASSERT_PRED2 (withinTolerance, out[j], w) << "curve " << curve << " at " << j;
            }
        });
    }
}

TEST (VoiceKernels, WindowedReadsMatchTheGathersOnEveryInstructionSet)
{
    // Steps below, at and above one frame per sample, up to the last frame the region
    // may read, so that both the window loads and their fall-back to gathers (wide
    // steps, and windows that would run past the sample's end) are taken.
    const int frames = 300;
    std::vector<float> srcL ((size_t) frames), srcR ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        srcL[(size_t) i] = std::sin ((float) i * 0.53f) + 0.01f * (float) i;
        srcR[(size_t) i] = std::cos ((float) i * 0.29f) - 0.3f;
    }

    const auto ran = onEveryTarget ([&] {
        for (double step : { 0.0, 0.137, 0.5, 0.999, 1.0, 1.07, 2.5 })
            for (bool stereo : { true, false })
            {
                std::vector<double> position;
                for (double p = 3.2; p < frames - 2.0 && position.size() < 400; p += step + 1e-3 * (double) (position.size() % 3))
                    position.push_back (p);
                const std::vector<float> level (position.size(), 0.77f);

                VoiceKernel::Mix m;
                m.left = srcL.data();
                m.right = stereo ? srcR.data() : srcL.data();
                m.regionStart = 0.0;
                m.regionEnd = frames - 2.0;
                m.fadeInLength = 20.0;
                m.fadeOutLength = 40.0;
                m.velocityGain = 0.9f;

                const int n = (int) position.size();
                std::vector<float> gatheredL ((size_t) n, 0.1f), gatheredR ((size_t) n, -0.1f);
                auto windowedL = gatheredL, windowedR = gatheredR;
                VoiceKernel::mix (m, position.data(), level.data(), n, gatheredL.data(), gatheredR.data());
                m.frames = frames;
                VoiceKernel::mix (m, position.data(), level.data(), n, windowedL.data(), windowedR.data());
                EXPECT_EQ (windowedL, gatheredL) << "step " << step << (stereo ? " stereo" : " mono");
                EXPECT_EQ (windowedR, gatheredR) << "step " << step << (stereo ? " stereo" : " mono");
            }
    });
    std::printf ("windowed reads checked on: %s\n", ran.c_str());
}
