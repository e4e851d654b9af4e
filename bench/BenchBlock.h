#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <benchmark/benchmark.h>

#include <cstdint>

// The effect benchmarks run at 48 kHz in 512-sample stereo blocks, each block refilled
// from the same noise before it is processed (in the measured time, for every
// contender alike), with denormals flushed as in the audio callback.
namespace benchblock
{
constexpr double rate = 48000.0;
constexpr int size = 512;

class Block
{
public:
    Block() : source (2, size), work (2, size)
    {
        std::uint32_t x = 12345u;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < size; ++i)
            {
                x = x * 1664525u + 1013904223u;
                source.setSample (ch, i, ((float) (x >> 8) / 8388608.0f - 1.0f) * 0.3f);
            }
    }

    void refill()
    {
        work.copyFrom (0, 0, source, 0, 0, size);
        work.copyFrom (1, 0, source, 1, 0, size);
    }

    float* left() { return work.getWritePointer (0); }
    float* right() { return work.getWritePointer (1); }
    juce::AudioBuffer<float>& buffer() { return work; }

private:
    juce::AudioBuffer<float> source, work;
};

// Reports the time per stereo sample ("per_sample", in seconds with SI prefixes).
inline void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * size);
    state.counters["per_sample"] = benchmark::Counter (
        (double) state.iterations() * size, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace benchblock
