/*
 * Renders the saturation effect on stereo buffers in place, one sample at a time, with every
 * filter and follower kept as a plain float member. For each sample process() glides mix and
 * drive, shapes both channels through shape() or a sample-and-hold, subtracts DC, compares dry and
 * wet power for the match gain and blends the result in. That state carries over between calls, so
 * where a signal is cut into blocks does not change the output. prepare() sets only the sample
 * rate and clears nothing.
 */
#pragma once

#include "effects/EffectClamp.h"
#include "effects/Saturator.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The saturator as it was before its curves were vectorised: one sample at a time,
// std::tanh, std::sin and std::round. The reference that Saturator is held to.
class ScalarSaturator
{
public:
    void prepare (double rate) { sampleRate = (float) rate; }

    void process (float* left, float* right, int numSamples, const SaturationSettings& p) noexcept
    {
        const float sr = sampleRate;
        const float target = p.on ? 1.0f : 0.0f;
        const float cF = 1.0f - std::exp (-1.0f / (sr * 0.06f));
        const float cDC = 1.0f - std::exp (-75.398224f / sr);
        const float driveGoal = clampEffectValue (p.drive, 0.0f, 1.0f);

        for (int i = 0; i < numSamples; ++i)
        {
            onMix += (target - onMix) * 0.01f;
            drive += (driveGoal - drive) * 0.01f;
            // Skipping here leaves the samples untouched and freezes hold, DC and power state,
            // while onMix and drive keep gliding.
            if (onMix < 0.0005f && ! p.on)
                continue;

            const float xL = left[i];
            const float xR = right[i];
            float yL, yR;

            if (p.mode == Saturator::rate)
            {
                const float period = 39.0f * drive * drive + 1.0f;
                holdPhase += 1.0f;
                if (holdPhase >= period)
                {
                    // Keeping the remainder preserves fractional periods: at 2.5, holds alternate
                    // between 3 and 2 samples.
                    holdPhase -= period;
                    holdLeft = xL;
                    holdRight = xR;
                }
                yL = holdLeft * 0.9f;
                yR = holdRight * 0.9f;
            }
            else
            {
                const float r = 17.0f * drive * drive + 1.0f;
                yL = shape (p.mode, r, xL);
                yR = shape (p.mode, r, xR);
            }

            dcLeft += (yL - dcLeft) * cDC;
            yL -= dcLeft;
            dcRight += (yR - dcRight) * cDC;
            yR -= dcRight;

            // Wet power is taken before matchGain is applied, so the gain never feeds its own
            // measurement.
            dryPower += ((xL * xL + xR * xR) * 0.5f - dryPower) * cF;
            wetPower += ((yL * yL + yR * yR) * 0.5f - wetPower) * cF;

            const float g = p.match ? clampEffectValue (std::sqrt ((dryPower + 1e-9f) / (wetPower + 1e-9f)), 0.25f, 4.0f) : 1.0f;
            matchGain += (g - matchGain) * 0.002f;

            left[i] += (matchGain * yL - left[i]) * onMix;
            right[i] += (matchGain * yR - right[i]) * onMix;
        }
    }

    static float shape (int mode, float r, float x) noexcept
    {
        switch (mode)
        {
            // Subtracting tanh (0.28) keeps silence at zero.
            case Saturator::tube: return (std::tanh (x * r + 0.28f) - std::tanh (0.28f)) / std::tanh (0.9f * r + 0.2f);
            case Saturator::hard: return clampEffectValue (x * r, -1.0f, 1.0f) * 0.85f;
            case Saturator::fold: return std::sin (clampEffectValue (1.1f * x * r, -3.0f, 3.0f)) * 0.9f;
            case Saturator::bits:
            {
                // The root undoes the squared drive, so the exponent falls linearly from 11 to 3.
                // At r = 18 there are 8 steps: 0.3 becomes 2.4, rounds to 2 and yields 0.225.
                const float steps = std::pow (2.0f, 11.0f - 8.0f * std::sqrt (clampEffectValue ((r - 1.0f) / 17.0f, 0.0f, 1.0f)));
                return std::round (clampEffectValue (x, -1.0f, 1.0f) * steps) / steps * 0.9f;
            }
            default: return std::tanh (x * r) / std::tanh (r);
        }
    }

    float sampleRate = 44100.0f;
    float dcLeft = 0.0f, dcRight = 0.0f, onMix = 0.0f, drive = 0.0f;
    float dryPower = 0.0f, wetPower = 0.0f, matchGain = 1.0f;
    float holdLeft = 0.0f, holdRight = 0.0f, holdPhase = 0.0f;
};
