#include "FilterSection.h"

#include <cmath>
#include <utility>

namespace
{
constexpr float twoPi = 6.2831855f;

BiquadStage firstOrderHighPass (float w) noexcept
{
    const float t = std::tan (w / 2.0f);
    BiquadStage s;
    s.b0 = 1.0f / (1.0f + t);
    s.b1 = -1.0f / (1.0f + t);
    s.b2 = 0.0f;
    s.a1 = (t - 1.0f) / (t + 1.0f);
    s.a2 = 0.0f;
    return s;
}

BiquadStage firstOrderLowPass (float w) noexcept
{
    const float t = std::tan (w / 2.0f);
    BiquadStage s;
    s.b0 = t / (1.0f + t);
    s.b1 = s.b0;
    s.b2 = 0.0f;
    s.a1 = (t - 1.0f) / (t + 1.0f);
    s.a2 = 0.0f;
    return s;
}

// alphaDivisor is 2Q.
BiquadStage secondOrderHighPass (float w, float alphaDivisor) noexcept
{
    const float c = std::cos (w);
    const float alpha = std::sin (w) / alphaDivisor;
    const float a0 = 1.0f + alpha;
    BiquadStage s;
    s.b0 = (1.0f + c) * 0.5f / a0;
    s.b1 = -(1.0f + c) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0f * c / a0;
    s.a2 = (1.0f - alpha) / a0;
    return s;
}

BiquadStage secondOrderLowPass (float w, float alphaDivisor) noexcept
{
    const float c = std::cos (w);
    const float alpha = std::sin (w) / alphaDivisor;
    const float a0 = 1.0f + alpha;
    BiquadStage s;
    s.b0 = (1.0f - c) * 0.5f / a0;
    s.b1 = (1.0f - c) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0f * c / a0;
    s.a2 = (1.0f - alpha) / a0;
    return s;
}

BiquadStage peak (float w, float gainDb, float quality) noexcept
{
    const float A = std::pow (10.0f, gainDb / 40.0f);
    // The comparison keeps a NaN width at the minimum as well.
    const float Q = quality >= 0.2f ? quality : 0.2f;
    const float c = std::cos (w);
    const float alpha = std::sin (w) / (2.0f * Q);
    const float a0 = 1.0f + alpha / A;
    BiquadStage s;
    s.b0 = (1.0f + alpha * A) / a0;
    s.b1 = -2.0f * c / a0;
    s.b2 = (1.0f - alpha * A) / a0;
    s.a1 = -2.0f * c / a0;
    s.a2 = (1.0f - alpha / A) / a0;
    return s;
}

// 2Q of the first section of each slope: Butterworth Q 0.7071 for 12 dB, and the
// first of the fourth-order pair (Q 0.5412) for 24 dB and any other value.
float firstSectionAlphaDivisor (int slope) noexcept { return slope == 1 ? 2.0f * 0.7071f : 2.0f * 0.5412f; }
constexpr float secondSectionAlphaDivisor = 2.6132f; // Q 1.3066
} // namespace

float FilterSection::angle (float f) const noexcept
{
    // Never at or beyond Nyquist, where the tangent and the cookbook formulas break
    // down; a NaN frequency counts as the lower limit.
    if (! (f >= 20.0f))
        f = 20.0f;
    if (f > 0.45f * sampleRate)
        f = 0.45f * sampleRate;
    return f * twoPi / sampleRate;
}

void FilterSection::setStage (int index, const BiquadStage& c) noexcept
{
    for (auto& channel : channelStages)
    {
        auto& s = channel[(size_t) index];
        s.enabled = true;
        s.b0 = c.b0;
        s.b1 = c.b1;
        s.b2 = c.b2;
        s.a1 = c.a1;
        s.a2 = c.a2;
    }
}

void FilterSection::disableStage (int index) noexcept
{
    for (auto& channel : channelStages)
    {
        auto& s = channel[(size_t) index];
        s.enabled = false;
        s.z1 = s.z2 = 0.0f;
    }
}

void FilterSection::updateCoefficients (const FilterSettings& f) noexcept
{
    if (f.fltHp > 22.0f)
    {
        const float w = angle (f.fltHp);
        setStage (lowCutFirst, f.fltHpS == 0 ? firstOrderHighPass (w)
                                             : secondOrderHighPass (w, firstSectionAlphaDivisor (f.fltHpS)));
        if (f.fltHpS == 2)
            setStage (lowCutSecond, secondOrderHighPass (w, secondSectionAlphaDivisor));
        else
            disableStage (lowCutSecond);
    }
    else
    {
        disableStage (lowCutFirst);
        disableStage (lowCutSecond);
    }

    if (std::abs (f.fltMG) > 0.05f)
        setStage (midPeak, peak (angle (f.fltMF), f.fltMG, f.fltMQ));
    else
        disableStage (midPeak);

    if (f.fltLp < 19000.0f)
    {
        const float w = angle (f.fltLp);
        setStage (highCutFirst, f.fltLpS == 0 ? firstOrderLowPass (w)
                                              : secondOrderLowPass (w, firstSectionAlphaDivisor (f.fltLpS)));
        if (f.fltLpS == 2)
            setStage (highCutSecond, secondOrderLowPass (w, secondSectionAlphaDivisor));
        else
            disableStage (highCutSecond);
    }
    else
    {
        disableStage (highCutFirst);
        disableStage (highCutSecond);
    }
}

void FilterSection::prepare (double newSampleRate, int)
{
    sampleRate = (float) newSampleRate;
    reset();
}

void FilterSection::reset() noexcept
{
    for (auto& channel : channelStages)
        for (auto& s : channel)
            s = BiquadStage {};
    mix = 0.0f;
}

namespace
{
// Left and right side by side in the first two lanes of one vector (the other two stay
// at zero): the channels share their stages' coefficients and run the same arithmetic,
// so one vector operation stands for a scalar one on each channel and rounds the same.
using Lanes = float __attribute__ ((vector_size (16)));

// One stage of both channels, held in locals for the length of a call: the stores to the
// audio could alias the stages' fields, which would otherwise keep the states in memory
// from one sample to the next.
struct StereoStage
{
    Lanes b0, b1, b2, a1, a2, z1, z2;

    StereoStage (const BiquadStage& l, const BiquadStage& r) noexcept
        : b0 { l.b0, r.b0, 0.0f, 0.0f }, b1 { l.b1, r.b1, 0.0f, 0.0f }, b2 { l.b2, r.b2, 0.0f, 0.0f },
          a1 { l.a1, r.a1, 0.0f, 0.0f }, a2 { l.a2, r.a2, 0.0f, 0.0f },
          z1 { l.z1, r.z1, 0.0f, 0.0f }, z2 { l.z2, r.z2, 0.0f, 0.0f } {}

    // BiquadStage::process, term for term.
    Lanes process (Lanes x) noexcept
    {
        const Lanes y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void storeInto (BiquadStage& l, BiquadStage& r) const noexcept
    {
        l.z1 = z1[0];
        l.z2 = z2[0];
        r.z1 = z1[1];
        r.z2 = z2[1];
    }
};

// The enabled stages of both channels, in order.
template <unsigned mask>
struct StageRun
{
    explicit StageRun (const std::array<FilterSection::ChannelStages, 2>& stages) noexcept
        : s0 (stages[0][0], stages[1][0]), s1 (stages[0][1], stages[1][1]), s2 (stages[0][2], stages[1][2]),
          s3 (stages[0][3], stages[1][3]), s4 (stages[0][4], stages[1][4]) {}

    Lanes process (Lanes x) noexcept
    {
        if constexpr ((mask & 1u) != 0) x = s0.process (x);
        if constexpr ((mask & 2u) != 0) x = s1.process (x);
        if constexpr ((mask & 4u) != 0) x = s2.process (x);
        if constexpr ((mask & 8u) != 0) x = s3.process (x);
        if constexpr ((mask & 16u) != 0) x = s4.process (x);
        return x;
    }

    void storeInto (std::array<FilterSection::ChannelStages, 2>& stages) const noexcept
    {
        if constexpr ((mask & 1u) != 0) s0.storeInto (stages[0][0], stages[1][0]);
        if constexpr ((mask & 2u) != 0) s1.storeInto (stages[0][1], stages[1][1]);
        if constexpr ((mask & 4u) != 0) s2.storeInto (stages[0][2], stages[1][2]);
        if constexpr ((mask & 8u) != 0) s3.storeInto (stages[0][3], stages[1][3]);
        if constexpr ((mask & 16u) != 0) s4.storeInto (stages[0][4], stages[1][4]);
    }

    StereoStage s0, s1, s2, s3, s4;
};

template <unsigned mask, bool on>
float runStages (std::array<FilterSection::ChannelStages, 2>& stages, float* left, float* right,
                 int numSamples, float mix) noexcept
{
    StageRun<mask> run (stages);

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (on)
        {
            mix += (1.0f - mix) * 0.01f;
        }
        else
        {
            mix += (0.0f - mix) * 0.01f;
            if (mix < 0.0005f)
                continue;
        }

        const Lanes in { left[i], right[i], 0.0f, 0.0f };
        const Lanes out = in + (run.process (in) - in) * mix;
        left[i] = out[0];
        right[i] = out[1];
    }

    run.storeInto (stages);
    return mix;
}

using StageRunner = float (*) (std::array<FilterSection::ChannelStages, 2>&, float*, float*, int, float) noexcept;

template <bool on, unsigned... masks>
constexpr std::array<StageRunner, sizeof...(masks)> makeRunners (std::integer_sequence<unsigned, masks...>) noexcept
{
    return { &runStages<masks, on>... };
}

constexpr unsigned numMasks = 1u << FilterSection::stagesPerChannel;
constexpr auto runnersOn = makeRunners<true> (std::make_integer_sequence<unsigned, numMasks> {});
constexpr auto runnersOff = makeRunners<false> (std::make_integer_sequence<unsigned, numMasks> {});
} // namespace

void FilterSection::process (float* left, float* right, int numSamples, const FilterSettings& settings) noexcept
{
    updateCoefficients (settings);
    if (numSamples <= 0)
        return;

    const bool on = settings.on;
    if (! on && mix < 0.0005f)
    {
        // Faded out, and the fade only falls while off: no sample is filtered in this
        // call, and only the fade goes on (at zero it stays there).
        if (mix != 0.0f)
            for (int i = 0; i < numSamples; ++i)
                mix += (0.0f - mix) * 0.01f;
        return;
    }

    // Both channels have the same stages enabled.
    unsigned mask = 0;
    for (int k = 0; k < stagesPerChannel; ++k)
        if (channelStages[0][(size_t) k].enabled)
            mask |= 1u << k;

    mix = (on ? runnersOn : runnersOff)[mask] (channelStages, left, right, numSamples, mix);
}
