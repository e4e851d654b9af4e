// The whole instrument through TonvaleProcessor::processBlock, as a host runs it: the
// plug-in configuration (samples sanitised), the demo sample, 48 kHz, 512-sample
// blocks, 24 notes struck together every half second.
//
// Each note is held for 0.3 s and released; the next strike steals the releasing
// voices. With a 0.05 s attack, a 0.26 s decay and a 0.4 s release, all three curved,
// every voice spends every sample in a curved stage (never in the flat sustain), and
// all 24 sound all the time.
//
// Several instances run side by side as in a host: each block is processed by every
// instance in turn, each with its own buffer, so that their working sets compete for
// the caches.
//
// Counters, from the CPU time of the benchmark thread (robust on a busy machine):
// core_percent, the share of one core that one instance takes in real time (the
// thread's CPU time over the duration of the audio, divided by the instances), and
// all_instances_percent, the same for all of them together. Google Benchmark prints
// such inverted rates with an "s" suffix; the numbers themselves are percent.
// kernel_share_percent, the part of that CPU time spent in the kernel, tells a run
// disturbed from outside (it is near 0 in an undisturbed one).

#include "TonvaleProcessor.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int strikePeriod = 24000;  // half a second
constexpr int releaseOffset = 14400; // 0.3 s after each strike
constexpr int numNotes = 24;
constexpr int firstNote = 48; // 48..71: the demo pluck lasts well over half a second at each
// The strikes fall on the same places in the blocks again every 4 s (the least common
// multiple of 24000 and 512 samples), so one iteration is that long.
constexpr int blocksPerIteration = 375;
constexpr int settleBlocks = 188; // 2 s first: lines filled, lengths and voices steady

// The thread's time in the kernel and in all, in seconds.
struct ThreadTimes
{
    double kernel = 0.0, total = 0.0;
};

ThreadTimes threadTimes()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return { seconds (usage.ru_stime), seconds (usage.ru_stime) + seconds (usage.ru_utime) };
}

void set (TonvaleProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<TonvaleProcessor> makeInstrument (bool effectsOn)
{
    auto processor = std::make_unique<TonvaleProcessor> (true);
    processor->prepareToPlay (rate, blockSize);
    processor->loadDemoSample();

    set (*processor, "adsrOn", 1.0f);
    set (*processor, "attack", 0.05f);
    set (*processor, "decay", 0.26f);
    set (*processor, "sustain", 0.5f);
    set (*processor, "release", 0.4f);
    set (*processor, "curveA", 0.5f);
    set (*processor, "curveD", -0.5f);
    set (*processor, "curveR", 0.3f);

    const float fx = effectsOn ? 1.0f : 0.0f;
    set (*processor, "dlyOn", fx);
    set (*processor, "revOn", fx);
    set (*processor, "satOn", fx);
    set (*processor, "fltOn", fx);
    // Every filter section at work: both cuts inside the audio band and a mid boost.
    set (*processor, "fltHp", 120.0f);
    set (*processor, "fltLp", 8000.0f);
    set (*processor, "fltMG", 4.0f);
    return processor;
}

// The strikes and releases that fall into the block starting at sample `start` (both
// come once a period, which is longer than a block).
void fillEvents (juce::MidiBuffer& midi, std::int64_t start)
{
    midi.clear();
    const auto addAt = [&] (std::int64_t offset, bool strike) {
        const auto inBlock = (strikePeriod - (start - offset) % strikePeriod) % strikePeriod;
        if (inBlock >= blockSize)
            return;
        for (int k = 0; k < numNotes; ++k)
            midi.addEvent (strike ? juce::MidiMessage::noteOn (1, firstNote + k, 0.8f)
                                  : juce::MidiMessage::noteOff (1, firstNote + k),
                           (int) inBlock);
    };
    addAt (0, true);
    addAt (releaseOffset, false);
}

void runInstrument (benchmark::State& state, bool effectsOn)
{
    const int instances = (int) state.range (0);
    std::vector<std::unique_ptr<TonvaleProcessor>> processors;
    std::vector<juce::AudioBuffer<float>> buffers;
    for (int k = 0; k < instances; ++k)
    {
        processors.push_back (makeInstrument (effectsOn));
        buffers.emplace_back (2, blockSize);
    }

    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    std::int64_t sample = 0;
    auto processOneBlock = [&] {
        fillEvents (midi, sample);
        for (int k = 0; k < instances; ++k)
        {
            processors[(size_t) k]->processBlock (buffers[(size_t) k], midi);
            benchmark::DoNotOptimize (buffers[(size_t) k].getReadPointer (0));
        }
        sample += blockSize;
    };

    for (int b = 0; b < settleBlocks; ++b)
        processOneBlock();

    const auto before = threadTimes();
    for (auto _ : state)
        for (int b = 0; b < blocksPerIteration; ++b)
            processOneBlock();
    const auto after = threadTimes();

    // The fewest voices that any instance had sounding at the end (all 24 expected).
    int fewestVoices = SamplerEngine::numVoices;
    for (const auto& p : processors)
    {
        int sounding = 0;
        for (int i = 0; i < SamplerEngine::numVoices; ++i)
            sounding += p->engine.voice (i).active ? 1 : 0;
        fewestVoices = std::min (fewestVoices, sounding);
    }

    const double audioSeconds = (double) state.iterations() * blocksPerIteration * blockSize / rate;
    const auto inverseRate = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["core_percent"] = benchmark::Counter (audioSeconds * instances / 100.0, inverseRate);
    state.counters["all_instances_percent"] = benchmark::Counter (audioSeconds / 100.0, inverseRate);
    state.counters["voices_at_end"] = fewestVoices;
    // Processing makes no system calls, so time in the kernel means a disturbed run:
    // page faults when the machine runs short of memory, for one.
    const double total = after.total - before.total;
    state.counters["kernel_share_percent"] = total > 0.0 ? 100.0 * (after.kernel - before.kernel) / total : 0.0;
}

void BM_InstrumentAllEffectsOn (benchmark::State& state) { runInstrument (state, true); }
// The same with delay, reverb, saturation and filter switched off.
void BM_InstrumentEffectsOff (benchmark::State& state) { runInstrument (state, false); }

// Other work on the machine can only add time (shared cores, caches, memory), so with
// --benchmark_repetitions the least of the repetitions is the best estimate.
double least (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end());
}
} // namespace

BENCHMARK (BM_InstrumentAllEffectsOn)->ArgName ("instances")->Arg (1)->Arg (32)->ComputeStatistics ("min", least)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_InstrumentEffectsOff)->ArgName ("instances")->Arg (1)->Arg (32)->ComputeStatistics ("min", least)->Unit (benchmark::kMillisecond);
