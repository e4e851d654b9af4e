#include "StateSnapshot.h"

#include "PageEventEmitter.h"
#include "ParameterTable.h"
#include "TonvaleEditor.h"

#include <cmath>

const std::array<const char*, 49> stateParameterIds = parameterIdsInStateOrder();

namespace
{
constexpr int peakStretches = 480;
constexpr double unpitchedRoot = 60.0; // the root the engine plays from without a pitch

bool isOn (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    return tree.getRawParameterValue (id)->load() > 0.5f;
}

void describeSample (const SampleData& rec, const juce::AudioProcessorValueTreeState& tree, juce::DynamicObject& sample)
{
    const auto n = (double) rec.audio.getNumSamples();
    const auto sr = rec.sampleRate;
    const bool reportsPitch = rec.hasPitch && isOn (tree, "autoTune");

    // Without a reported pitch the engine plays from 60 whatever the analysis found,
    // so the page is told that root and names the note the engine really plays.
    double midi = reportsPitch ? rec.rootMidi : unpitchedRoot;
    if (reportsPitch && isOn (tree, "foldRoot"))
        midi -= 12.0 * (int) std::floor ((double) (std::lround (rec.rootMidi) - 48) / 12.0);

    sample.setProperty ("duration", n / sr);
    sample.setProperty ("hasPitch", reportsPitch);
    sample.setProperty ("midi", midi);
    sample.setProperty ("confidence", (double) rec.confidence);
    sample.setProperty ("removedMs", (double) rec.removedSamples / sr * 1000.0);
    sample.setProperty ("pitchHz", rec.hasPitch ? 440.0 * std::pow (2.0, (rec.rootMidi - 69.0) / 12.0) : 0.0);
    sample.setProperty ("channels", rec.audio.getNumChannels());
    sample.setProperty ("viewStart", (double) rec.onset / std::max (n, 1.0));
    sample.setProperty ("viewEnd", (double) std::max (rec.contentEnd, rec.onset + 1) / std::max (n, 1.0));
}
} // namespace

void appendSamplePeaks (const SampleData& record, juce::Array<juce::var>& out)
{
    const int n = record.audio.getNumSamples();
    if (n < 2 || record.audio.getNumChannels() < 1)
        return;
    const float* x = record.audio.getReadPointer (0);
    out.ensureStorageAllocated (out.size() + 2 * peakStretches);
    for (int e = 0; e < peakStretches; ++e)
    {
        const int lo = (int) ((double) e * n / (double) peakStretches);
        const int hi = std::min (n, (int) ((double) (e + 1) * n / (double) peakStretches) + 1);
        float mn = 0.0f, mx = 0.0f;
        for (int k = lo; k < hi; ++k)
        {
            // A NaN fails both tests and so changes neither value.
            if (x[k] < mn) mn = x[k];
            if (x[k] > mx) mx = x[k];
        }
        out.add ((double) mn);
        out.add ((double) mx);
    }
}

juce::var TonvaleEditor::buildStateSnapshot()
{
    auto& tree = processorRef.valueTreeState;
    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    for (const char* id : stateParameterIds)
        root->setProperty (id, (double) tree.getRawParameterValue (id)->load());

    juce::DynamicObject::Ptr sample = new juce::DynamicObject();
    // The generation is read before the record: a load in between leaves this state
    // with a newer record than its "seq", and the next state sends that record's peaks.
    const int gen = processorRef.sampleGeneration.load();
    SampleDataPtr rec = processorRef.engine.copyPendingSample();

    sample->setProperty ("loaded", rec != nullptr);
    sample->setProperty ("seq", gen);
    sample->setProperty ("name", processorRef.getSampleName());
    if (rec != nullptr)
        describeSample (*rec, tree, *sample);

    if (gen != lastPeaksSeq)
    {
        lastPeaksSeq = gen;
        cachedPeaks.clear();
        if (rec != nullptr)
            appendSamplePeaks (*rec, cachedPeaks);
        sample->setProperty ("peaks", juce::var (cachedPeaks));
    }
    root->setProperty ("sample", juce::var (sample.get()));
    root->setProperty ("hostBpm", (double) processorRef.hostBpm.load());

    // Taken after the record's lock has been released: the two are never held together.
    const auto playback = processorRef.engine.copySnapshot();
    juce::DynamicObject::Ptr snap = new juce::DynamicObject();
    snap->setProperty ("stage", playback.stage);
    snap->setProperty ("frac", (double) playback.frac);
    snap->setProperty ("level", (double) playback.level);
    snap->setProperty ("playPos", (double) playback.playPos);
    root->setProperty ("snap", juce::var (snap.get()));

    // rec may be the last holder of a record the engine has replaced; it is freed here,
    // on the message thread.
    rec.reset();
    return juce::var (root.get());
}

void TonvaleEditor::timerCallback()
{
    // Nothing is built for a hidden page: the peaks stay due until a state can carry them.
    if (browser == nullptr || ! browser->isVisible())
        return;
    const auto script = takeStateScript();
    if (script.isNotEmpty())
        browser->evaluateJavascript (script, [] (juce::WebBrowserComponent::EvaluationResult) {});
}

juce::String TonvaleEditor::takeStateScript()
{
    // The page ignores a state whose text equals the last one, so an idle editor sends
    // nothing: every push crosses to the web-view process and wakes its script. A new
    // page ("ready") forgets the last text and so gets the next state whatever it holds.
    auto script = makePageEventScript ("state", buildStateSnapshot());
    if (script == lastStateScript)
        return {};
    lastStateScript = script;
    return script;
}

void TonvaleEditor::pushNews()
{
    const auto* item = newsFeed != nullptr ? newsFeed->getCurrentItem() : nullptr;
    if (browser == nullptr)
        return;
    emitToPageIfVisible (*browser, "news", item != nullptr ? item->toVar() : juce::var());
}
