#include "sample/DemoPluck.h"
#include "sample/OpenedSampleFile.h"
#include "TonvaleProcessor.h"

#include <filesystem>
#include <system_error>

namespace
{
bool autoTrimOn (const juce::AudioProcessorValueTreeState& state)
{
    const auto* value = state.getRawParameterValue ("autoTrim");
    return value != nullptr && readSwitch (value->load());
}

// Opening a FIFO blocks until someone writes to it, and a device may never end: only
// a regular file (or a link to one) is opened as a sample. The name is looked at first
// so that nothing else is opened at all; what decides is the opened descriptor.
bool namesRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), error);
}
} // namespace

bool TonvaleProcessor::loadSampleFromFile (const juce::File& file)
{
    if (! namesRegularFile (file))
        return false;
    auto opened = OpenedSampleFile::open (file);
    if (opened == nullptr)
        return false;
    const bool autoTrim = autoTrimOn (valueTreeState);

    auto reader = OpenedSampleFile::createReader (formatManager, file, std::move (opened));
    if (reader == nullptr)
        return false;

    return adoptDecodedSample (std::move (reader), autoTrim, file.getFileName(), file.getFullPathName());
}

bool TonvaleProcessor::loadSampleFromMemory (const juce::MemoryBlock& bytes, const juce::String& name)
{
    // No format reads zero bytes, and JUCE's copy of an empty block hands memcpy a null pointer.
    if (bytes.isEmpty())
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (
        formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (bytes, true)));
    if (reader == nullptr)
        return false;

    const bool autoTrim = autoTrimOn (valueTreeState);
    return adoptDecodedSample (std::move (reader), autoTrim, name, {});
}

bool TonvaleProcessor::adoptDecodedSample (std::unique_ptr<juce::AudioFormatReader> reader, bool autoTrim,
                                           const juce::String& name, const juce::String& path)
{
    // The samples still alive (the current one until the hand-over, and one that the
    // audio thread may not have let go of yet) share the budget with this load.
    const auto budget = sampleMemoryBudget - engine.liveSampleBytes();
    auto record = makeSampleDataFromReader (*reader, autoTrim, name, sanitisesAudio(), budget);
    reader.reset();
    if (record == nullptr)
        return false;

    resetSampleRegion();
    engine.setSample (std::move (record));
    setSampleInfo (path, name);
    ++sampleGeneration;
    return true;
}

void TonvaleProcessor::loadDemoSample()
{
    resetSampleRegion();
    const bool autoTrim = autoTrimOn (valueTreeState);
    engine.setSample (makeDemoSample (autoTrim));
    setSampleInfo ({}, "demo-pluck.wav");
    ++sampleGeneration;
}

void TonvaleProcessor::clearSample()
{
    // The region parameters keep their values here; the next successful load or the demo resets
    // them.
    engine.setSample (nullptr);
    setSampleInfo ({}, {});
    ++sampleGeneration;
}

void TonvaleProcessor::resetSampleRegion()
{
    const std::pair<const char*, float> defaults[] = {
        { "sampleStart", 0.0f }, { "sampleEnd", 1.0f }, { "fadeIn", 0.0f }, { "fadeOut", 0.0f }
    };
    // setValueNotifyingHost expects a normalised value, hence the conversion from the parameter's
    // own units.
    for (const auto& [id, value] : defaults)
        if (auto* parameter = valueTreeState.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
