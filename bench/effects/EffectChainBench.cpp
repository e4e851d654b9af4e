#include "BenchBlock.h"
#include "effects/EffectChain.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

using namespace benchblock;

// All four effects on in the default order, through renderSegment (no sample loaded,
// so the voices add nothing).
static void BM_EffectChainAllOn (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    SamplerEngine engine;
    engine.prepare (rate);
    EffectChain chain;
    chain.prepare (rate, size);
    FxParams fx;
    fx.dlyOn = fx.revOn = fx.satOn = fx.fltOn = true;
    fx.fltHp = 120.0f;
    fx.fltLp = 8000.0f;
    fx.fltMG = 4.0f;
    Block block;
    for (int b = 0; b < (int) (2.0 * rate) / size; ++b)
    {
        block.refill();
        chain.renderSegment (engine, block.buffer(), 0, size, fx);
    }
    for (auto _ : state)
    {
        block.refill();
        chain.renderSegment (engine, block.buffer(), 0, size, fx);
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_EffectChainAllOn);

// Baseline: the nearest JUCE blocks in the same order: tanh wave shaper, feedback echo
// on a juce::dsp::DelayLine, juce::Reverb, and three biquads per channel (12 dB cuts and
// a peak, as the chain's defaults above use).
static void BM_JuceBlocksChain (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    juce::dsp::WaveShaper<float, float (*) (float)> shaper { [] (float x) { return std::tanh (x); } };
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line ((int) (rate * 6.2));
    line.prepare ({ rate, (juce::uint32) size, 2 });
    juce::Reverb reverb;
    reverb.setSampleRate (rate);
    using Coefficients = JuceBiquads<3>::Coefficients;
    JuceBiquads<3> filters ({
        Coefficients::makeHighPass (rate, 120.0f),
        Coefficients::makePeakFilter (rate, 1000.0f, 0.9f, juce::Decibels::decibelsToGain (4.0f)),
        Coefficients::makeLowPass (rate, 8000.0f),
    });
    const float delay = (float) rate * 0.25f;

    Block block;
    for (auto _ : state)
    {
        block.refill();
        juce::dsp::AudioBlock<float> audio (block.buffer());
        shaper.process (juce::dsp::ProcessContextReplacing<float> (audio));
        float* channels[] = { block.left(), block.right() };
        for (int i = 0; i < size; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float echo = line.popSample (ch, delay);
                line.pushSample (ch, channels[ch][i] + 0.35f * echo);
                channels[ch][i] += 0.3f * echo;
            }
        reverb.processStereo (block.left(), block.right(), size);
        filters.process (block.left(), block.right());
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_JuceBlocksChain);
