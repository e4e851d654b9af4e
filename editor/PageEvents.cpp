// The listeners of the page's events. A payload is the page's JSON object: a missing
// key, or a payload that is not an object, gives the field's default, while a key
// present with null reads as 0 or the empty text (juce::var's own conversions). A value
// that is not a finite number after conversion (NaN, infinity, a number text beyond
// double's range) is never acted on.
#include "TonvaleEditor.h"

#include "AudioDeviceNotice.h"
#include "BrowserLaunch.h"
#include "MakerAddresses.h"
#include "PageEventEmitter.h"
#include "PlainValues.h"
#include "SupportedAudioFiles.h"
#include "WindowPlacement.h"

#include <cmath>
#include <limits>

namespace
{
juce::var field (const juce::var& payload, const char* key, const juce::var& fallback)
{
    return payload.getProperty (key, fallback);
}

// A field as text: a number gives its decimal text, null the empty text. A number that
// is not finite gives the empty text too: JUCE's conversion of NaN to text is undefined
// behaviour (JSON carries no NaN, so only a payload built in code holds one).
juce::String text (const juce::var& payload, const char* key)
{
    const auto value = field (payload, key, juce::String());
    if (value.isDouble() && ! std::isfinite ((double) value))
        return {};
    return value.toString();
}

// A field as a double: numbers as they are, true 1, false and null 0, and a text only
// when it is a number (see readNumberText). Arrays, objects and texts that are not
// numbers give NaN, which the listeners ignore.
double number (const juce::var& payload, const char* key, double fallback)
{
    const auto value = field (payload, key, fallback);
    if (value.isString())
        return readNumberText (value.toString().toStdString());
    if (value.isVoid() || value.isBool() || value.isInt() || value.isInt64() || value.isDouble())
        return (double) value;
    return std::numeric_limits<double>::quiet_NaN();
}

// A finite note number cut toward zero; anything outside 0..127 stays outside (the
// keyboard state ignores it) without leaving int's range on the way.
int noteNumber (double note) { return (int) juce::jlimit (-1.0, 128.0, note); }

constexpr int keyboardChannel = 1;
constexpr double smallestScale = 0.67, largestScale = 2.0;
} // namespace

void TonvaleEditor::onParamEvent (const juce::var& payload)
{
    const auto id = text (payload, "id");
    const auto value = number (payload, "value", 0.0);
    auto* parameter = processorRef.valueTreeState.getParameter (id);
    if (parameter == nullptr || ! std::isfinite (value))
        return;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (legalPlainValue (parameter->getNormalisableRange(), value)));
}

void TonvaleEditor::onNoteOnEvent (const juce::var& payload)
{
    const auto velocity = number (payload, "vel", 0.8);
    const auto note = number (payload, "note", 60.0);
    if (! std::isfinite (velocity) || ! std::isfinite (note))
        return;
    // The keyboard state limits the velocity to 0..127 itself; limiting it here first
    // keeps it a float.
    processorRef.keyboardState.noteOn (keyboardChannel, noteNumber (note), (float) juce::jlimit (0.0, 1.0, velocity));
}

void TonvaleEditor::onNoteOffEvent (const juce::var& payload)
{
    const auto note = number (payload, "note", 60.0);
    if (std::isfinite (note))
        processorRef.keyboardState.noteOff (keyboardChannel, noteNumber (note), 0.0f);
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
    const auto name = text (payload, "name");
    if (! isSupportedAudioFileName (name))
        return;
    const auto data = text (payload, "data");
    juce::MemoryOutputStream bytes (256);
    if (! juce::Base64::convertFromBase64 (bytes, data))
        return;
    processorRef.loadSampleFromMemory (bytes.getMemoryBlock(), name);
}

void TonvaleEditor::onDropPathEvent (const juce::var& payload)
{
    const auto path = text (payload, "path");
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
    const auto requested = number (payload, "scale", 1.0);
    if (! std::isfinite (requested))
        return;
    const auto scale = juce::jlimit (smallestScale, largestScale, requested);
    setSize ((int) std::lround (900.0 * scale), (int) std::lround (600.0 * scale));
    // The standalone's window is ours to place; a host places its own.
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        keepWindowOnScreen (*this);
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
    if (standaloneHasNoAudioDevice (processorRef))
    {
        reportNoAudioDeviceOnce();
        if (browser != nullptr)
        {
            auto notice = std::make_unique<juce::DynamicObject>();
            notice->setProperty ("text", juce::String (juce::CharPointer_UTF8 (noAudioDeviceNotice)));
            emitToPageIfVisible (*browser, "notice", juce::var (notice.release()));
        }
    }
    if (probe != nullptr && browser != nullptr)
        probe->pageReady (*browser);
}

void TonvaleEditor::onNewsDismissEvent (const juce::var& payload)
{
    if (newsFeed != nullptr)
        newsFeed->dismiss (text (payload, "id"));
}

void TonvaleEditor::onNewsOpenEvent (const juce::var&)
{
    if (newsFeed == nullptr)
        return;
    if (const auto* item = newsFeed->getCurrentItem(); item != nullptr && item->url.isNotEmpty())
        openLink (item->url);
}

void TonvaleEditor::onOpenUrlEvent (const juce::var&)
{
    openLink (kestrand::makerHomePage);
}

void TonvaleEditor::onClearEvent (const juce::var&)
{
    processorRef.clearSample();
}
