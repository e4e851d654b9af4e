#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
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

// The JUCE baseline for filtering: the same chain of juce::dsp::IIR::Filter biquads on
// each channel, their coefficients made once.
template <size_t N>
class JuceBiquads
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    explicit JuceBiquads (const std::array<Coefficients::Ptr, N>& coefficients)
    {
        for (auto& channel : filters)
            for (size_t k = 0; k < N; ++k)
                channel[k].coefficients = coefficients[k];
    }

    void process (float* left, float* right)
    {
        float* channels[] = { left, right };
        for (int ch = 0; ch < 2; ++ch)
            for (auto& f : filters[(size_t) ch])
            {
                juce::dsp::AudioBlock<float> mono (&channels[ch], 1, (size_t) size);
                f.process (juce::dsp::ProcessContextReplacing<float> (mono));
            }
    }

private:
    std::array<std::array<juce::dsp::IIR::Filter<float>, N>, 2> filters;
};

// Reports the time per stereo sample ("per_sample", in seconds with SI prefixes).
inline void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * size);
    state.counters["per_sample"] = benchmark::Counter (
        (double) state.iterations() * size, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace benchblock
