#include "BenchBlock.h"
#include "effects/FilterSection.h"

#include <juce_dsp/juce_dsp.h>

using namespace benchblock;

namespace
{
// All five stages of each channel active: 24 dB low cut, mid peak, 24 dB high cut.
FilterSettings allBands()
{
    FilterSettings s;
    s.fltHp = 120.0f;
    s.fltHpS = 2;
    s.fltLp = 8000.0f;
    s.fltLpS = 2;
    s.fltMF = 1000.0f;
    s.fltMG = 4.0f;
    s.fltMQ = 0.9f;
    return s;
}
} // namespace

// Coefficients recomputed on every call, as the section does.
static void BM_FilterSection (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    FilterSection filter;
    filter.prepare (rate, size);
    auto settings = allBands();
    settings.on = true;
    Block block;
    for (auto _ : state)
    {
        block.refill();
        filter.process (block.left(), block.right(), size, settings);
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_FilterSection);

// Baseline: the same five biquads per channel as juce::dsp::IIR::Filter, with their
// coefficients made once (JUCE's coefficient objects allocate, so they are not remade
// per block here).
static void BM_JuceIirBiquads (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    using Coefficients = JuceBiquads<5>::Coefficients;
    JuceBiquads<5> filters ({
        Coefficients::makeHighPass (rate, 120.0f, 0.5412f),
        Coefficients::makeHighPass (rate, 120.0f, 1.3066f),
        Coefficients::makePeakFilter (rate, 1000.0f, 0.9f, juce::Decibels::decibelsToGain (4.0f)),
        Coefficients::makeLowPass (rate, 8000.0f, 0.5412f),
        Coefficients::makeLowPass (rate, 8000.0f, 1.3066f),
    });
    Block block;
    for (auto _ : state)
    {
        block.refill();
        filters.process (block.left(), block.right());
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_JuceIirBiquads);
