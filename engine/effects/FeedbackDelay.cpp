/*
 * Mixes an echo of the mono sum into a stereo signal from two interleaved circular lines. process
 * turns the settings into a bounded delay in samples and picks one of four compiled versions of
 * run, which does the work sample by sample. The write position and the two damping states carry
 * over between calls, so a block may be split anywhere. prepare must run first, as it sizes the
 * lines.
 */
#include "FeedbackDelay.h"

#include "EffectClamp.h"

#include <algorithm>
#include <cmath>

void FeedbackDelay::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;

    // As juce::dsp::DelayLine sizes a line for its longest delay.
    const int maximumDelay = (int) (newSampleRate * 6.2);
    lineSize = std::max (4, maximumDelay + 2);
    lines.assign ((size_t) lineSize * 2, 0.0f);

    // 6 kHz one-pole in the feedback path.
    dampCoeff = 1.0f - std::exp (-37699.113f / (float) newSampleRate);

    reset();
}

void FeedbackDelay::reset() noexcept
{
    std::fill (lines.begin(), lines.end(), 0.0f);
    position = 0;
    dampLeft = dampRight = 0.0f;
}

template <bool pingPong, bool on>
void FeedbackDelay::run (float* left, float* right, int numSamples, int delayInt, float delayFrac,
                         float fb, float spread, float amount) noexcept
{
    float* const buffer = lines.data();
    const int size = lineSize;
    const float coeff = dampCoeff;
    float dl = dampLeft, dr = dampRight;
    int write = position;
    // Writing moves towards lower indices, so older samples lie above the write slot. The delay is
    // at most size - 2, so one wrap is enough and the second slot read never reaches the write
    // slot: with size 10, write 3 and delay 8, slots 1 and 2 are read.
    int read = write + delayInt;
    if (read >= size)
        read -= size;

    for (int i = 0; i < numSamples; ++i)
    {
        const int next = read + 1 == size ? 0 : read + 1;
        const float* const r1 = buffer + 2 * read;
        const float* const r2 = buffer + 2 * next;
        const float a = r1[0] + delayFrac * (r2[0] - r1[0]);
        const float b = r1[1] + delayFrac * (r2[1] - r1[1]);
        // Damping shapes only what is fed back; the output below takes the undamped a and b.
        dl += (a - dl) * coeff;
        dr += (b - dr) * coeff;

        // The input is taken before the echo is added to left and right, so the echo re-enters
        // only through fb.
        const float in = (left[i] + right[i]) * 0.5f;
        float* const w = buffer + 2 * write;
        if constexpr (pingPong)
        {
            // Input enters the left line alone and the feedback crosses over. With fb 0.5 and
            // damping aside, an impulse of 1 echoes as 1 left, 0.5 right, 0.25 left.
            w[0] = in + fb * dr;
            w[1] = fb * dl;
        }
        else
        {
            w[0] = in + fb * dl;
            // Zeros gradually overwrite what ping-pong left in the right line.
            w[1] = 0.0f;
        }

        if constexpr (on)
        {
            if constexpr (pingPong)
            {
                // With a = 1, b = 0 and spread 0.5, mid is 0.5 and side 0.25, giving 0.75 left and
                // 0.25 right before amount.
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

        // The line walks backwards through its buffer, as JUCE's does.
        write = write == 0 ? size - 1 : write - 1;
        read = read == 0 ? size - 1 : read - 1;
    }

    position = write;
    dampLeft = dl;
    dampRight = dr;
}

void FeedbackDelay::process (float* left, float* right, int numSamples, const DelaySettings& settings) noexcept
{
    if (numSamples <= 0)
        return;

    // Staying below 1 makes the repeats die away.
    const float fb = clampEffectValue (settings.feedback, 0.0f, 0.9f);
    // The line is read before it is written, so one sample is the shortest delay. A NaN
    // time is taken as that sample too: the line's own clamp would let it through to
    // its read index.
    float delaySamples = (float) sampleRate * settings.seconds;
    if (! (delaySamples >= 1.0f))
        delaySamples = 1.0f;
    else
        delaySamples = std::min (delaySamples, (float) (sampleRate * 6.0));
    // The longest delay the line holds, as JUCE limits it.
    delaySamples = std::min (delaySamples, (float) (lineSize - 2));
    const float spread = clampEffectValue (settings.spread, 0.0f, 1.0f);
    const float amount = settings.amount;
    const int delayInt = (int) std::floor (delaySamples);
    const float delayFrac = delaySamples - (float) delayInt;

    if (settings.pingPong)
    {
        if (settings.on)
            run<true, true> (left, right, numSamples, delayInt, delayFrac, fb, spread, amount);
        else
            run<true, false> (left, right, numSamples, delayInt, delayFrac, fb, spread, amount);
    }
    else
    {
        if (settings.on)
            run<false, true> (left, right, numSamples, delayInt, delayFrac, fb, spread, amount);
        else
            run<false, false> (left, right, numSamples, delayInt, delayFrac, fb, spread, amount);
    }
}
