// Writes a standalone settings file whose saved plug-in state differs from a fresh
// instance in what the page shows: a sample file whose name is not plain ASCII
// ("tône.wav", written into the given folder), standard octave names and the root
// fold off. With "jack", the audio setup names JACK's "system" ports as the output.
// With --print it prints the parameters of a settings file's saved state instead, one
// "id value" line each, after a "samplePath <path>" line when the state names a sample.
//   e2e_preset_state <settings file> <folder for tone.wav> [jack]
//   e2e_preset_state --print <settings file>
#include "TonvaleProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <cmath>
#include <iostream>

namespace
{
int printSavedParameters (const juce::File& settingsFile)
{
    juce::PropertiesFile settings (settingsFile, {});
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")))
        return 1;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return 1;
    if (xml->hasAttribute ("samplePath"))
        std::cout << "samplePath " << xml->getStringAttribute ("samplePath") << "\n";
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        std::cout << param->getStringAttribute ("id") << " " << param->getStringAttribute ("value") << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 && ! (argc == 4 && juce::String (argv[3]) == "jack"))
    {
        std::cerr << "usage: e2e_preset_state <settings file> <folder> [jack] | --print <settings file>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    if (juce::String (argv[1]) == "--print")
        return printSavedParameters (juce::File (argv[2]));
    const juce::File settingsFile (argv[1]);
    const auto tone = juce::File (argv[2]).getChildFile (juce::String::fromUTF8 ("t\xc3\xb4ne.wav"));
    tone.getParentDirectory().createDirectory();
    {
        const int n = 22050;
        juce::AudioBuffer<float> audio (1, n);
        for (int i = 0; i < n; ++i)
            audio.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 44100.0));
        tone.deleteFile();
        auto stream = tone.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, n);
    }

    TonvaleProcessor processor (false);
    if (! processor.loadSampleFromFile (tone))
    {
        std::cerr << "could not load " << tone.getFullPathName() << "\n";
        return 1;
    }
    for (const auto& [id, value] : { std::pair { "stdNames", 1.0f }, std::pair { "foldRoot", 0.0f } })
    {
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (settingsFile, options);
    settings.setValue ("filterState", state.toBase64Encoding());
    if (argc == 4)
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "");
        settings.setValue ("audioSetup", &setup);
    }
    return settings.saveIfNeeded() ? 0 : 1;
}
