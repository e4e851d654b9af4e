#include "sample/DemoPluck.h"

#include <benchmark/benchmark.h>

// The synthesis alone: 83,520 samples of eight harmonics and a noise burst.
static void BM_SynthesiseDemoPluck (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto audio = synthesiseDemoPluck();
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }
}
BENCHMARK (BM_SynthesiseDemoPluck)->Unit (benchmark::kMillisecond);

// What the "demo" event costs: synthesis, trim and pitch analysis.
static void BM_MakeDemoSample (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (makeDemoSample (true));
}
BENCHMARK (BM_MakeDemoSample)->Unit (benchmark::kMillisecond);
