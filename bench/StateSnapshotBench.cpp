// The editor's 30 Hz "state" event: building the snapshot without peaks (every tick)
// and with the peaks of a 10 s sample (after a load or "ready"), and the same plus
// the ASCII JSON script that carries it to the page. Counters give the JSON size.
#include "PageEventEmitter.h"
#include "TonvaleEditor.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
struct EditorUnderTest
{
    TonvaleProcessor processor { false };
    TonvaleEditor editor { processor };

    explicit EditorUnderTest (double seconds)
    {
        if (seconds <= 0.0)
            return;
        auto rec = std::make_shared<SampleData>();
        const int n = (int) (seconds * 44100.0);
        rec->audio.setSize (2, n);
        for (int i = 0; i < n; ++i)
        {
            const float v = 0.8f * (float) std::sin (0.05 * i) * std::exp (-3.0f * (float) i / (float) n);
            rec->audio.setSample (0, i, v);
            rec->audio.setSample (1, i, -v);
        }
        rec->sampleRate = 44100.0;
        rec->contentEnd = n - 1;
        rec->hasPitch = true;
        rec->rootMidi = 57.3;
        processor.engine.setSample (std::move (rec));
        ++processor.sampleGeneration;
    }
};

juce::String toJson (const juce::var& state)
{
    return juce::JSON::toString (state, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::singleLine)
                                                                     .withMaxDecimalPlaces (15));
}

void BM_StateSnapshotWithoutPeaks (benchmark::State& state)
{
    EditorUnderTest t (10.0);
    t.editor.buildStateSnapshot(); // the peaks go out once
    juce::var last;
    for (auto _ : state)
    {
        last = t.editor.buildStateSnapshot();
        benchmark::DoNotOptimize (last);
    }
    state.counters["jsonBytes"] = (double) toJson (last).getNumBytesAsUTF8();
}
BENCHMARK (BM_StateSnapshotWithoutPeaks);

void BM_StateSnapshotWithPeaksOf10sSample (benchmark::State& state)
{
    EditorUnderTest t (10.0);
    const juce::var noPayload;
    juce::var last;
    for (auto _ : state)
    {
        t.editor.onReadyEvent (noPayload); // forces the next state to carry the peaks
        last = t.editor.buildStateSnapshot();
        benchmark::DoNotOptimize (last);
    }
    state.counters["jsonBytes"] = (double) toJson (last).getNumBytesAsUTF8();
}
BENCHMARK (BM_StateSnapshotWithPeaksOf10sSample);

// What one tick costs up to the hand-over to the web view: snapshot and script.
void BM_StateEventScript (benchmark::State& state)
{
    EditorUnderTest t (10.0);
    const bool withPeaks = state.range (0) != 0;
    t.editor.buildStateSnapshot();
    size_t bytes = 0;
    for (auto _ : state)
    {
        if (withPeaks)
            t.editor.onReadyEvent ({});
        const auto script = makePageEventScript ("state", t.editor.buildStateSnapshot());
        bytes = script.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (bytes);
    }
    state.counters["scriptBytes"] = (double) bytes;
}
BENCHMARK (BM_StateEventScript)->Arg (0)->Arg (1);
} // namespace
