/*
 * Renders a stretch of audio by letting the engine write its voices into the buffer, clearing
 * non-finite samples, then passing the same two channels through the four effect blocks in place.
 * The order comes from one row of a shared permutation table, picked anew for each stretch.
 * prepare must come before rendering, since it sizes the blocks' storage.
 */
#include "EffectChain.h"

#include "sample/FiniteSamples.h"

#include <algorithm>

EffectOrderTable buildEffectOrderTable()
{
    EffectOrderTable table {};
    std::array<int, 4> row { 0, 1, 2, 3 };
    for (auto& entry : table)
    {
        // The row is stored before it is advanced, so row 0 is 0 1 2 3, row 1 is 0 1 3 2 and row
        // 23 is 3 2 1 0.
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

void EffectChain::prepare (double sampleRate, int maximumBlockSize)
{
    // Each block clears its running state as it is prepared.
    delayBlock.prepare (sampleRate, maximumBlockSize);
    reverbBlock.prepare (sampleRate, maximumBlockSize);
    saturatorBlock.prepare (sampleRate, maximumBlockSize);
    filterBlock.prepare (sampleRate, maximumBlockSize);
}

void EffectChain::reset()
{
    delayBlock.reset();
    reverbBlock.reset();
    saturatorBlock.reset();
    filterBlock.reset();
}

void EffectChain::renderSegment (SamplerEngine& engine, juce::AudioBuffer<float>& buffer,
                                 int startSample, int numSamples, const FxParams& fx)
{
    if (numSamples < 1)
        return;

    // Channels 0 and 1 must both exist.
    float* left = buffer.getWritePointer (0, startSample);
    float* right = buffer.getWritePointer (1, startSample);
    engine.renderVoices (left, right, numSamples);

    // The reverb network and the delay lines run all the time and feed back: one NaN
    // or infinity let in would stay in them for good and silence every later block.
    zeroNonFiniteSamples (left, numSamples);
    zeroNonFiniteSamples (right, numSamples);

    // An out-of-range order is pulled to the nearest row, so -1 gives row 0 and 99 gives row 23.
    const auto& row = effectOrderTable()[(size_t) juce::jlimit (0, numEffectOrders - 1, fx.fxOrder)];
    const DelaySettings delaySettings { fx.dlyOn, fx.dlyPing, fx.delaySeconds, fx.dlyFb, fx.dlyAmt, fx.dlySpread };
    const FilterSettings filterSettings { fx.fltOn, fx.fltHp, fx.fltLp, fx.fltHpS, fx.fltLpS, fx.fltMF, fx.fltMG, fx.fltMQ };

    // Blocks that are switched off are called too, because the delay still feeds its lines and the
    // filter still fades out.
    for (const int id : row)
    {
        switch (id)
        {
            case EffectId::delay: delayBlock.process (left, right, numSamples, delaySettings); break;
            case EffectId::reverb: reverbBlock.process (left, right, numSamples, { fx.revOn, fx.revRoom, fx.revAmt, fx.revLo, fx.revHi }); break;
            case EffectId::saturation: saturatorBlock.process (left, right, numSamples, { fx.satOn, fx.satDrive, fx.satMode, fx.satMatch }); break;
            case EffectId::filter: filterBlock.process (left, right, numSamples, filterSettings); break;
            default: break;
        }
    }
}
