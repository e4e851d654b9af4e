/*
 * Times a stateful saturator in modes 0 to 5 against a memoryless tanh shaper, both overwriting
 * the same noise block, which is refilled before each pass so that neither shapes its own output
 * again.
 */
#include "BenchBlock.h"
#include "effects/Saturator.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

using namespace benchblock;

// Each mode at drive 0.5 with level match, after the fade-in.
static void BM_Saturator (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    Saturator saturator;
    saturator.prepare (rate, size);
    const SaturationSettings settings { true, 0.5f, (int) state.range (0), true };
    Block block;
    // 20 x 512 = 10,240 samples, about 0.21 s, run ahead of the timed loop so that the fade-in is
    // not measured.
    for (int b = 0; b < 20; ++b)
    {
        block.refill();
        saturator.process (block.left(), block.right(), size, settings);
    }
    for (auto _ : state)
    {
        block.refill();
        saturator.process (block.left(), block.right(), size, settings);
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_Saturator)->DenseRange (0, 5)->ArgName ("mode");

// Baseline for Soft: juce::dsp::WaveShaper with tanh on both channels, nothing else.
static void BM_JuceWaveShaperTanh (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    juce::dsp::WaveShaper<float, float (*) (float)> shaper { [] (float x) { return std::tanh (x); } };
    Block block;
    for (auto _ : state)
    {
        block.refill();
        // The audio block only refers to the buffer's memory, so the shaper's output lands in the
        // samples that left() points to.
        juce::dsp::AudioBlock<float> audio (block.buffer());
        shaper.process (juce::dsp::ProcessContextReplacing<float> (audio));
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_JuceWaveShaperTanh);
