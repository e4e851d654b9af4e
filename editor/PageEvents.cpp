// The listeners of the page's events. A payload is the page's JSON object: a missing
// key, or a payload that is not an object, gives the field's default, while a key
// present with null reads as 0 or the empty text (juce::var's own conversions).
#include "TonvaleEditor.h"

#include "MakerAddresses.h"
#include "SupportedAudioFiles.h"

#include <cmath>

namespace
{
juce::var field (const juce::var& payload, const char* key, const juce::var& fallback)
{
    return payload.getProperty (key, fallback);
}

// Clamps a plain value to the range and snaps a stepped one to start + step *
// floor((v - start) / step + 0.5). JUCE's choice and int parameters would snap by
// rounding halves to even, which turns 2.5 into 2 rather than 3.
float makeLegal (const juce::NormalisableRange<float>& range, float value)
{
    value = juce::jlimit (range.start, range.end, value);
    if (range.interval > 0.0f)
        value = juce::jlimit (range.start, range.end,
                              range.start + range.interval * std::floor ((value - range.start) / range.interval + 0.5f));
    return value;
}

constexpr int keyboardChannel = 1;
constexpr double smallestScale = 0.67, largestScale = 2.0;
} // namespace

void TonvaleEditor::onParamEvent (const juce::var& payload)
{
    const auto id = field (payload, "id", juce::String()).toString();
    const auto value = (double) field (payload, "value", 0.0);
    auto* parameter = processorRef.valueTreeState.getParameter (id);
    if (parameter == nullptr)
        return;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (makeLegal (parameter->getNormalisableRange(), (float) value)));
}

void TonvaleEditor::onNoteOnEvent (const juce::var& payload)
{
    const auto velocity = (float) (double) field (payload, "vel", 0.8);
    const auto note = (int) field (payload, "note", 60);
    processorRef.keyboardState.noteOn (keyboardChannel, note, velocity);
}

void TonvaleEditor::onNoteOffEvent (const juce::var& payload)
{
    const auto note = (int) field (payload, "note", 60);
    processorRef.keyboardState.noteOff (keyboardChannel, note, 0.0f);
}

void TonvaleEditor::onOpenFileEvent (const juce::var&)
{
    fileChooser = std::make_unique<juce::FileChooser> ("Choose a sample", juce::File(), supportedAudioFilePatterns,
                                                       true, false, nullptr);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser) { onSampleFileChosen (chooser); });
}

void TonvaleEditor::onSampleFileChosen (const juce::FileChooser& chooser)
{
    const auto file = chooser.getResult();
    if (file.existsAsFile())
        processorRef.loadSampleFromFile (file);
}

void TonvaleEditor::onDropFileEvent (const juce::var& payload)
{
    const auto name = field (payload, "name", juce::String()).toString();
    if (! isSupportedAudioFileName (name))
        return;
    const auto data = field (payload, "data", juce::String()).toString();
    juce::MemoryOutputStream bytes (256);
    if (! juce::Base64::convertFromBase64 (bytes, data))
        return;
    processorRef.loadSampleFromMemory (bytes.getMemoryBlock(), name);
}

void TonvaleEditor::onDropPathEvent (const juce::var& payload)
{
    const auto path = field (payload, "path", juce::String()).toString();
    // juce::File would resolve a relative path against the working folder, which
    // means nothing to the page.
    if (! juce::File::isAbsolutePath (path))
        return;
    const juce::File file (path);
    if (file.existsAsFile() && isSupportedAudioFileName (file.getFileName()))
        processorRef.loadSampleFromFile (file);
}

void TonvaleEditor::onDemoEvent (const juce::var&)
{
    processorRef.loadDemoSample();
}

void TonvaleEditor::onResizeToEvent (const juce::var& payload)
{
    const auto scale = juce::jlimit (smallestScale, largestScale, (double) field (payload, "scale", 1.0));
    setSize ((int) std::lround (900.0 * scale), (int) std::lround (600.0 * scale));
}

void TonvaleEditor::onResetAllEvent (const juce::var&)
{
    // The two naming preferences are the user's, not part of a sound.
    for (auto* p : processorRef.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() != "stdNames" && ranged->getParameterID() != "foldRoot")
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
}

void TonvaleEditor::onReadyEvent (const juce::var&)
{
    lastPeaksSeq = -1;
    lastStateScript = {};
    pushNews();
    if (probe != nullptr && browser != nullptr)
        probe->pageReady (*browser);
}

void TonvaleEditor::onNewsDismissEvent (const juce::var& payload)
{
    if (newsFeed != nullptr)
        newsFeed->dismiss (field (payload, "id", juce::String()).toString());
}

void TonvaleEditor::onNewsOpenEvent (const juce::var&)
{
    if (newsFeed == nullptr)
        return;
    if (const auto* item = newsFeed->getCurrentItem(); item != nullptr && item->url.isNotEmpty())
        juce::URL (item->url).launchInDefaultBrowser();
}

void TonvaleEditor::onOpenUrlEvent (const juce::var&)
{
    juce::URL (kestrand::makerHomePage).launchInDefaultBrowser();
}

void TonvaleEditor::onClearEvent (const juce::var&)
{
    processorRef.clearSample();
}
