#include "TonvaleProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Decode and analysis of dropped file bytes: 10 s of stereo 16-bit audio at 44.1 kHz.
namespace
{
constexpr double rate = 44100.0;
constexpr int seconds = 10;

juce::MemoryBlock encodedTone (juce::AudioFormat&& format)
{
    const int length = (int) rate * seconds;
    juce::AudioBuffer<float> audio (2, length);
    for (int k = 0; k < length; ++k)
    {
        const float env = std::exp (-(float) k / (float) rate);
        const float v = env * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * k / rate);
        audio.setSample (0, k, 0.6f * v);
        audio.setSample (1, k, 0.4f * v);
    }
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }
    return bytes;
}

void loadTone (benchmark::State& state, juce::AudioFormat&& format)
{
    const auto bytes = encodedTone (std::move (format));
    TonvaleProcessor processor (true);
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.loadSampleFromMemory (bytes, "tone"));
    // An inverted rate is seconds per unit; counting units of 1e-3 makes it milliseconds
    // (Google Benchmark still prints an "s" after the figure).
    state.counters["ms_per_audio_second"] = benchmark::Counter (
        (double) state.iterations() * seconds * 1.0e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void BM_LoadWav10sStereo (benchmark::State& state) { loadTone (state, juce::WavAudioFormat()); }
BENCHMARK (BM_LoadWav10sStereo)->Unit (benchmark::kMillisecond);

static void BM_LoadFlac10sStereo (benchmark::State& state) { loadTone (state, juce::FlacAudioFormat()); }
BENCHMARK (BM_LoadFlac10sStereo)->Unit (benchmark::kMillisecond);
