#include "effects/EffectChain.h"
#include "EffectTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace effecttest;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Every effect on, set so that no two of them commute.
FxParams allEffectsOn()
{
    FxParams fx;
    fx.dlyOn = true;
    fx.delaySeconds = 0.004f;
    fx.dlyFb = 0.5f;
    fx.dlyAmt = 0.6f;
    fx.revOn = true;
    fx.revRoom = 0.5f;
    fx.revAmt = 0.7f;
    fx.satOn = true;
    fx.satDrive = 0.7f;
    fx.satMode = Saturator::tube;
    fx.satMatch = false;
    fx.fltOn = true;
    fx.fltHp = 300.0f;
    fx.fltHpS = 2;
    fx.fltLp = 3000.0f;
    fx.fltMG = 9.0f;
    return fx;
}

FxParams onlyEffect (int id)
{
    auto fx = allEffectsOn();
    fx.dlyOn = id == EffectId::delay;
    fx.revOn = id == EffectId::reverb;
    fx.satOn = id == EffectId::saturation;
    fx.fltOn = id == EffectId::filter;
    return fx;
}

struct ChainRig
{
    SamplerEngine engine;
    EffectChain chain;

    ChainRig()
    {
        engine.prepare (rate);
        chain.prepare (rate, blockSize);
    }

    // Runs the stretches [cuts[i], cuts[i + 1]) of one block through renderSegment.
    void renderBlock (juce::AudioBuffer<float>& block, const FxParams& fx, const std::vector<int>& cuts)
    {
        for (size_t i = 0; i + 1 < cuts.size(); ++i)
            chain.renderSegment (engine, block, cuts[i], cuts[i + 1] - cuts[i], fx);
    }
};

// `signal` through the chain block by block; the voices add nothing (no sample).
Stereo renderThrough (ChainRig& rig, const Stereo& signal, const FxParams& fx, std::vector<int> cuts = { 0, blockSize })
{
    Stereo out = signal;
    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start + blockSize <= signal.size(); start += blockSize)
    {
        block.copyFrom (0, 0, out.left.data() + start, blockSize);
        block.copyFrom (1, 0, out.right.data() + start, blockSize);
        rig.renderBlock (block, fx, cuts);
        std::copy_n (block.getReadPointer (0), blockSize, out.left.data() + start);
        std::copy_n (block.getReadPointer (1), blockSize, out.right.data() + start);
    }
    return out;
}

Stereo testSignal() { return noise (16 * blockSize, 0.6f, 7); }
} // namespace

// The 24 orders, written out.
const EffectOrderTable expectedOrders { {
    { 0, 1, 2, 3 }, { 0, 1, 3, 2 }, { 0, 2, 1, 3 }, { 0, 2, 3, 1 }, { 0, 3, 1, 2 }, { 0, 3, 2, 1 },
    { 1, 0, 2, 3 }, { 1, 0, 3, 2 }, { 1, 2, 0, 3 }, { 1, 2, 3, 0 }, { 1, 3, 0, 2 }, { 1, 3, 2, 0 },
    { 2, 0, 1, 3 }, { 2, 0, 3, 1 }, { 2, 1, 0, 3 }, { 2, 1, 3, 0 }, { 2, 3, 0, 1 }, { 2, 3, 1, 0 },
    { 3, 0, 1, 2 }, { 3, 0, 2, 1 }, { 3, 1, 0, 2 }, { 3, 1, 2, 0 }, { 3, 2, 0, 1 }, { 3, 2, 1, 0 },
} };

TEST (EffectOrder, TableListsThePermutationsInLexicographicOrder)
{
    EXPECT_EQ (buildEffectOrderTable(), expectedOrders);
    EXPECT_EQ (effectOrderTable(), expectedOrders);
    EXPECT_EQ (&effectOrderTable(), &effectOrderTable());
}

// The chain with fxOrder r must equal the four effects run one after the other in the
// row's order, each alone in a chain of its own (an effect that is off passes its
// input through exactly). Every row, and two values outside the table.
TEST (EffectOrder, FxOrderPicksTheRowAndIsClamped)
{
    struct Case { int fxOrder; std::array<int, 4> order; };
    std::vector<Case> cases;
    for (int r = 0; r < numEffectOrders; ++r)
        cases.push_back ({ r, expectedOrders[(size_t) r] });
    cases.push_back ({ 30, expectedOrders[23] });
    cases.push_back ({ -1, expectedOrders[0] });

    const auto input = testSignal();
    std::vector<Stereo> outputs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fxOrder);
        auto fx = allEffectsOn();
        fx.fxOrder = c.fxOrder;
        ChainRig whole;
        const auto actual = renderThrough (whole, input, fx);

        auto expected = input;
        for (const int id : c.order)
        {
            ChainRig single;
            expected = renderThrough (single, expected, onlyEffect (id));
        }
        EXPECT_TRUE (actual == expected);
        outputs.push_back (actual);
    }
    // Otherwise the comparison above could not tell the orders apart.
    for (int r = 1; r < numEffectOrders; ++r)
        EXPECT_FALSE (outputs[0] == outputs[(size_t) r]) << r;
}

// Events at 100 and 300 of 512 split the block into three stretches; the effects carry
// their state across them, so the result equals the unsplit block. Zero-length stretches
// (two events on one sample) run nothing.
TEST (EffectOrder, StretchesOfABlockContinueOneAnother)
{
    const auto input = testSignal();
    ChainRig unsplit, split, withEmpty;
    const auto whole = renderThrough (unsplit, input, allEffectsOn());
    EXPECT_TRUE (renderThrough (split, input, allEffectsOn(), { 0, 100, 300, blockSize }) == whole);
    EXPECT_TRUE (renderThrough (withEmpty, input, allEffectsOn(), { 0, 0, 100, 100, 300, blockSize, blockSize }) == whole);
}

TEST (EffectOrder, AZeroLengthStretchLeavesBufferAndStateAlone)
{
    ChainRig rig;
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    block.setSample (0, 10, 1.0f);
    rig.chain.renderSegment (rig.engine, block, 10, 0, allEffectsOn());
    rig.chain.renderSegment (rig.engine, block, 10, -5, allEffectsOn());
    EXPECT_EQ (block.getSample (0, 10), 1.0f);
    EXPECT_EQ (rig.chain.saturator().onMix(), 0.0f);
    EXPECT_EQ (rig.chain.filter().onMix(), 0.0f);
    EXPECT_EQ (rig.chain.reverb().wet(), 0.0f);
    EXPECT_FALSE (rig.chain.filter().stages()[0][FilterSection::lowCutFirst].enabled);
}

// A NaN or an infinity arriving at the chain must not lodge in the reverb network or
// the delay lines, whose feedback would keep it for good: the block that carries it
// and every block after it stay finite, and the chain still sounds afterwards.
TEST (EffectOrder, NonFiniteInputNeverReachesTheOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float bad : { nan, inf, -inf })
    {
        SCOPED_TRACE (bad);
        auto input = testSignal();
        for (int i = 3 * blockSize; i < 4 * blockSize; ++i)
            input.left[(size_t) i] = input.right[(size_t) i] = bad; // one whole block
        input.left[(size_t) (6 * blockSize + 17)] = bad;            // and one sample later on

        ChainRig rig;
        const auto out = renderThrough (rig, input, allEffectsOn());
        for (int i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.left[(size_t) i])) << i;
            ASSERT_TRUE (std::isfinite (out.right[(size_t) i])) << i;
        }
        float lastBlockPeak = 0.0f;
        for (int i = out.size() - blockSize; i < out.size(); ++i)
            lastBlockPeak = std::max (lastBlockPeak, std::abs (out.left[(size_t) i]));
        EXPECT_GT (lastBlockPeak, 0.05f);
    }
}
