#include "EffectChain.h"

#include "EffectClamp.h"
#include "sample/FiniteSamples.h"

#include <algorithm>
#include <cmath>

EffectOrderTable buildEffectOrderTable()
{
    EffectOrderTable table {};
    std::array<int, 4> row { 0, 1, 2, 3 };
    for (auto& entry : table)
    {
        entry = row;
        std::next_permutation (row.begin(), row.end());
    }
    return table;
}

const EffectOrderTable& effectOrderTable()
{
    static const EffectOrderTable table = buildEffectOrderTable();
    return table;
}

EffectChain::EffectChain() = default;

void EffectChain::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;

    const int maximumDelay = (int) (newSampleRate * 6.2);
    delayLeft.setMaximumDelayInSamples (maximumDelay);
    delayRight.setMaximumDelayInSamples (maximumDelay);
    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 1 };
    delayLeft.prepare (spec);
    delayRight.prepare (spec);

    reverb.prepare (newSampleRate);
    // The saturator's and the filter's running states are cleared by reset() below.
    saturator.prepare (newSampleRate, maximumBlockSize);
    filter.sampleRate = (float) newSampleRate;

    // 6 kHz one-pole in the delay's feedback path.
    delayDampCoeff = 1.0f - std::exp (-37699.113f / (float) newSampleRate);

    reset();
}

void EffectChain::reset()
{
    delayLeft.reset();
    delayRight.reset();
    delayDampLeft = delayDampRight = 0.0f;
    reverb.reset();
    saturator.reset();
    filter.reset();
}

void EffectChain::renderSegment (SamplerEngine& engine, juce::AudioBuffer<float>& buffer,
                                 int startSample, int numSamples, const FxParams& fx)
{
    if (numSamples < 1)
        return;

    float* left = buffer.getWritePointer (0, startSample);
    float* right = buffer.getWritePointer (1, startSample);
    engine.renderVoices (left, right, numSamples);

    // The reverb network and the delay lines run all the time and feed back: one NaN
    // or infinity let in would stay in them for good and silence every later block.
    zeroNonFiniteSamples (left, numSamples);
    zeroNonFiniteSamples (right, numSamples);

    const auto& row = effectOrderTable()[(size_t) juce::jlimit (0, numEffectOrders - 1, fx.fxOrder)];
    const FilterSettings filterSettings { fx.fltHp, fx.fltLp, fx.fltHpS, fx.fltLpS, fx.fltMF, fx.fltMG, fx.fltMQ };

    for (const int id : row)
    {
        switch (id)
        {
            case EffectId::delay: processDelay (left, right, numSamples, fx); break;
            case EffectId::reverb: reverb.process (left, right, numSamples, fx.revRoom, fx.revAmt, fx.revOn, fx.revLo, fx.revHi); break;
            case EffectId::saturation: saturator.process (left, right, numSamples, { fx.satOn, fx.satDrive, fx.satMode, fx.satMatch }); break;
            case EffectId::filter: filter.process (left, right, numSamples, fx.fltOn, filterSettings); break;
            default: break;
        }
    }
}

void EffectChain::processDelay (float* left, float* right, int numSamples, const FxParams& fx) noexcept
{
    if (numSamples <= 0)
        return;

    const float fb = clampEffectValue (fx.dlyFb, 0.0f, 0.9f);
    // The line is read before it is written, so one sample is the shortest delay. A NaN
    // time is taken as that sample too: the line's own clamp would let it through to
    // its read index.
    float delaySamples = (float) sampleRate * fx.delaySeconds;
    if (! (delaySamples >= 1.0f))
        delaySamples = 1.0f;
    else
        delaySamples = std::min (delaySamples, (float) (sampleRate * 6.0));
    const float spread = clampEffectValue (fx.dlySpread, 0.0f, 1.0f);
    const float amount = fx.dlyAmt;
    // The time holds for the whole call: set once rather than with every read.
    delayLeft.setDelay (delaySamples);
    delayRight.setDelay (delaySamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const float in = (left[i] + right[i]) * 0.5f;
        const float a = delayLeft.popSample (0);
        const float b = delayRight.popSample (0);
        delayDampLeft += (a - delayDampLeft) * delayDampCoeff;
        delayDampRight += (b - delayDampRight) * delayDampCoeff;

        if (fx.dlyPing)
        {
            delayLeft.pushSample (0, in + fb * delayDampRight);
            delayRight.pushSample (0, fb * delayDampLeft);
        }
        else
        {
            delayLeft.pushSample (0, in + fb * delayDampLeft);
            delayRight.pushSample (0, 0.0f);
        }

        if (! fx.dlyOn)
            continue;

        if (fx.dlyPing)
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
