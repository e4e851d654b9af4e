#include "sample/DifferenceFunction.h"
#include "sample/PitchDetection.h"

#include <juce_core/juce_core.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Figures at 44.1 kHz with the largest window: W = 4096 samples, lags 1 to 1470.
namespace
{
constexpr int windowLength = 4096;
constexpr int maxLag = 1470;

std::vector<float> tone (int n)
{
    std::vector<float> x ((size_t) n);
    for (int k = 0; k < n; ++k)
        x[(size_t) k] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * k / 44100.0)
                        + 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 588.0 * k / 44100.0);
    return x;
}

void perMultiplyAdd (benchmark::State& state, double multiplyAddsPerIteration)
{
    // An inverted rate is seconds per unit; counting units of 1e-9 makes it nanoseconds
    // (Google Benchmark still prints an "s" after the figure).
    state.counters["ns_per_mac"] = benchmark::Counter ((double) state.iterations() * multiplyAddsPerIteration * 1.0e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The plain loop that the kernels must equal, for comparison.
void plainDifference (const float* x, int w, int lags, float* d)
{
    d[0] = 0.0f;
    for (int lag = 1; lag <= lags; ++lag)
    {
        double sum = 0.0;
        for (int j = 0; j < w; ++j)
        {
            const double diff = (double) x[j] - (double) x[j + lag];
            sum += diff * diff;
        }
        d[lag] = (float) sum;
    }
}
} // namespace

static void BM_DifferenceFunctionPlainLoop (benchmark::State& state)
{
    const auto x = tone (windowLength + maxLag);
    std::vector<float> d (maxLag + 1);
    for (auto _ : state)
    {
        plainDifference (x.data(), windowLength, maxLag, d.data());
        benchmark::DoNotOptimize (d.data());
    }
    perMultiplyAdd (state, (double) windowLength * maxLag);
}
BENCHMARK (BM_DifferenceFunctionPlainLoop)->Unit (benchmark::kMillisecond);

static void BM_DifferenceFunctionKernel (benchmark::State& state)
{
    const auto kernel = (DifferenceKernel::Id) state.range (0);
    if (! DifferenceKernel::isAvailable (kernel))
    {
        state.SkipWithError ("kernel not available on this CPU");
        return;
    }
    const auto x = tone (windowLength + maxLag);
    std::vector<float> d (maxLag + 1);
    for (auto _ : state)
    {
        DifferenceKernel::run (kernel, x.data(), windowLength, maxLag, d.data());
        benchmark::DoNotOptimize (d.data());
    }
    perMultiplyAdd (state, (double) windowLength * maxLag);
    state.SetLabel (kernel == DifferenceKernel::avx512 ? "avx512" : kernel == DifferenceKernel::avx2 ? "avx2" : "portable");
}
BENCHMARK (BM_DifferenceFunctionKernel)
    ->Arg (DifferenceKernel::portable)
    ->Arg (DifferenceKernel::avx2)
    ->Arg (DifferenceKernel::avx512)
    ->Unit (benchmark::kMillisecond);

// A whole analysis of the longest pitch window (1.6 s) with all sixteen windows
// loud: 16 x 4096 x 1470, about 96 million multiply-adds.
static void BM_AnalysePitchLargestWindow (benchmark::State& state)
{
    const auto x = tone (70560);
    for (auto _ : state)
    {
        double root = 60.0;
        float confidence = 0.0f;
        benchmark::DoNotOptimize (analysePitch (x.data(), (int) x.size(), 44100.0, root, confidence));
        benchmark::DoNotOptimize (root);
    }
    perMultiplyAdd (state, 16.0 * windowLength * maxLag);
}
BENCHMARK (BM_AnalysePitchLargestWindow)->Unit (benchmark::kMillisecond);
