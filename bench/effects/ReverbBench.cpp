#include "BenchBlock.h"
#include "effects/NetworkReverb.h"

using namespace benchblock;

namespace
{
// Two seconds of sound first, so that the line lengths have finished their glide (the
// steady state of a held setting).
template <typename Process>
void settle (Block& block, Process&& process)
{
    for (int b = 0; b < (int) (2.0 * rate) / size; ++b)
    {
        block.refill();
        process();
    }
}
} // namespace

// A held setting.
static void BM_NetworkReverb (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    NetworkReverb reverb;
    reverb.prepare (rate, size);
    const ReverbSettings settings { true, 0.4f, 0.35f, 20.0f, 20000.0f };
    Block block;
    auto run = [&] { reverb.process (block.left(), block.right(), size, settings); };
    settle (block, run);
    for (auto _ : state)
    {
        block.refill();
        run();
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_NetworkReverb);

// While the lengths still glide (a size just changed) every gain has to be recomputed.
static void BM_NetworkReverbGliding (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    NetworkReverb reverb;
    reverb.prepare (rate, size);
    Block block;
    bool large = false;
    int blocks = 0;
    for (auto _ : state)
    {
        if (++blocks % 8 == 0)
            large = ! large; // keeps the glide going
        block.refill();
        reverb.process (block.left(), block.right(), size, { true, large ? 1.0f : 0.0f, 0.35f, 20.0f, 20000.0f });
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_NetworkReverbGliding);

// Baseline: JUCE's Freeverb-style stereo reverb.
static void BM_JuceReverb (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    juce::Reverb reverb;
    reverb.setSampleRate (rate);
    juce::Reverb::Parameters p;
    p.roomSize = 0.6f;
    p.wetLevel = 0.35f;
    p.dryLevel = 0.9f;
    reverb.setParameters (p);
    Block block;
    settle (block, [&] { reverb.processStereo (block.left(), block.right(), size); });
    for (auto _ : state)
    {
        block.refill();
        reverb.processStereo (block.left(), block.right(), size);
        benchmark::DoNotOptimize (block.left());
    }
    reportPerSample (state);
}
BENCHMARK (BM_JuceReverb);
