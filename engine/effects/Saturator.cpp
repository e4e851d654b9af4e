#include "Saturator.h"

#include "EffectClamp.h"

#include <cmath>
#include <cstring>

namespace
{
// What the shaping of modes 0 to 4 needs besides the sample, worked out once per sample
// for both channels: the drive factor and the mode's normaliser or step count.
struct Curve
{
    int mode;
    float r;
    float scale;
};

Curve curveFor (int mode, float r) noexcept
{
    switch (mode)
    {
        case Saturator::tube: return { mode, r, std::tanh (0.9f * r + 0.2f) };
        case Saturator::hard:
        case Saturator::fold: return { mode, r, 1.0f };
        // The drive picks the resolution; the input itself is not amplified.
        case Saturator::bits: return { mode, r, std::pow (2.0f, 11.0f - 8.0f * std::sqrt (clampEffectValue ((r - 1.0f) / 17.0f, 0.0f, 1.0f))) };
        default: return { Saturator::soft, r, std::tanh (r) };
    }
}

float shape (const Curve& k, float x) noexcept
{
    switch (k.mode)
    {
        case Saturator::tube: return (std::tanh (x * k.r + 0.28f) - std::tanh (0.28f)) / k.scale;
        case Saturator::hard: return clampEffectValue (x * k.r, -1.0f, 1.0f) * 0.85f;
        case Saturator::fold: return std::sin (clampEffectValue (1.1f * x * k.r, -3.0f, 3.0f)) * 0.9f;
        case Saturator::bits: return std::round (clampEffectValue (x, -1.0f, 1.0f) * k.scale) / k.scale * 0.9f;
        default: return std::tanh (x * k.r) / k.scale;
    }
}
} // namespace

void Saturator::prepare (double newSampleRate, int /*maximumBlockSize*/)
{
    sampleRate = (float) newSampleRate;
    reset();
}

void Saturator::reset() noexcept
{
    dcL = dcR = 0.0f;
    mix = 0.0f;
    drive = 0.0f;
    dryPow = wetPow = 0.0f;
    gain = 1.0f;
}

void Saturator::process (float* left, float* right, int numSamples, const SaturationSettings& settings) noexcept
{
    if (numSamples <= 0)
        return;

    const bool on = settings.on;
    const int mode = settings.mode;
    const bool match = settings.match;
    const float driveTarget = settings.drive;

    const float sr = sampleRate;
    const float target = on ? 1.0f : 0.0f;
    const float cF = 1.0f - std::exp (-1.0f / (sr * 0.06f));
    const float cDC = 1.0f - std::exp (-75.398224f / sr);
    const float driveGoal = clampEffectValue (driveTarget, 0.0f, 1.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        mix += (target - mix) * 0.01f;
        drive += (driveGoal - drive) * 0.01f;
        if (mix < 0.0005f && ! on)
            continue;

        const float xL = left[i];
        const float xR = right[i];
        float yL, yR;

        if (mode == rate)
        {
            const float period = 39.0f * drive * drive + 1.0f;
            holdPhase += 1.0f;
            holdPeriod = period;
            if (holdPhase >= period)
            {
                holdPhase -= period;
                holdLeft = xL;
                holdRight = xR;
            }
            yL = holdLeft * 0.9f;
            yR = holdRight * 0.9f;
        }
        else
        {
            // The curve depends only on the mode and r: once the drive has settled, the
            // last one is the one to use (r compared bit for bit).
            const float r = 17.0f * drive * drive + 1.0f;
            std::uint32_t rBits;
            std::memcpy (&rBits, &r, sizeof rBits);
            if (! curveValid || mode != curveMode || rBits != curveDriveBits)
            {
                const auto fresh = curveFor (mode, r);
                curveMode = mode;
                curveDriveBits = rBits;
                curveShape = fresh.mode;
                curveScale = fresh.scale;
                curveValid = true;
            }
            const Curve curve { curveShape, r, curveScale };
            yL = shape (curve, xL);
            yR = shape (curve, xR);
        }

        dcL += (yL - dcL) * cDC;
        yL -= dcL;
        dcR += (yR - dcR) * cDC;
        yR -= dcR;

        dryPow += ((xL * xL + xR * xR) * 0.5f - dryPow) * cF;
        wetPow += ((yL * yL + yR * yR) * 0.5f - wetPow) * cF;

        const float g = match ? clampEffectValue (std::sqrt ((dryPow + 1e-9f) / (wetPow + 1e-9f)), 0.25f, 4.0f) : 1.0f;
        gain += (g - gain) * 0.002f;

        left[i] += (gain * yL - left[i]) * mix;
        right[i] += (gain * yR - right[i]) * mix;
    }
}
