#include "FeedbackDelay.h"

#include "EffectClamp.h"

#include <algorithm>
#include <cmath>

void FeedbackDelay::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    const int maximumDelay = (int) (newSampleRate * 6.2);
    lineLeft.setMaximumDelayInSamples (maximumDelay);
    lineRight.setMaximumDelayInSamples (maximumDelay);
    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 1 };
    lineLeft.prepare (spec);
    lineRight.prepare (spec);

    // 6 kHz one-pole in the feedback path.
    dampCoeff = 1.0f - std::exp (-37699.113f / (float) newSampleRate);

    reset();
}

void FeedbackDelay::reset() noexcept
{
    lineLeft.reset();
    lineRight.reset();
    dampLeft = dampRight = 0.0f;
}

void FeedbackDelay::process (float* left, float* right, int numSamples, const DelaySettings& settings) noexcept
{
    if (numSamples <= 0)
        return;

    const float fb = clampEffectValue (settings.feedback, 0.0f, 0.9f);
    // The line is read before it is written, so one sample is the shortest delay. A NaN
    // time is taken as that sample too: the line's own clamp would let it through to
    // its read index.
    float delaySamples = (float) sampleRate * settings.seconds;
    if (! (delaySamples >= 1.0f))
        delaySamples = 1.0f;
    else
        delaySamples = std::min (delaySamples, (float) (sampleRate * 6.0));
    const float spread = clampEffectValue (settings.spread, 0.0f, 1.0f);
    const float amount = settings.amount;
    // The time holds for the whole call: set once rather than with every read.
    lineLeft.setDelay (delaySamples);
    lineRight.setDelay (delaySamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float in = (left[i] + right[i]) * 0.5f;
        const float a = lineLeft.popSample (0);
        const float b = lineRight.popSample (0);
        dampLeft += (a - dampLeft) * dampCoeff;
        dampRight += (b - dampRight) * dampCoeff;

        if (settings.pingPong)
        {
            lineLeft.pushSample (0, in + fb * dampRight);
            lineRight.pushSample (0, fb * dampLeft);
        }
        else
        {
            lineLeft.pushSample (0, in + fb * dampLeft);
            lineRight.pushSample (0, 0.0f);
        }

        if (! settings.on)
            continue;

        if (settings.pingPong)
        {
            const float mid = (a + b) * 0.5f;
            const float side = (a - b) * 0.5f * spread;
            left[i] += (mid + side) * amount;
            right[i] += (mid - side) * amount;
        }
        else
        {
            left[i] += amount * a;
            right[i] += amount * a;
        }
    }
}
