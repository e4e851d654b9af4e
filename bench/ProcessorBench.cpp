/*
 * Times the processor's block callback with an empty MIDI buffer, prepared once beforehand so that
 * set-up stays out of the figure.
 */
#include "TonvaleProcessor.h"

#include <benchmark/benchmark.h>

// An idle instance: no sample, no notes, effects at their defaults.
static void BM_ProcessBlockIdle (benchmark::State& state)
{
    TonvaleProcessor processor (true);
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * 512);
    // Inverting the rate gives the time per sample frame, at 512 frames per iteration.
    state.counters["ns_per_sample"] = benchmark::Counter (
        (double) state.iterations() * 512, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ProcessBlockIdle);
