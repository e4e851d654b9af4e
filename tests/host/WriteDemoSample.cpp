// Writes the demo pluck as a 48 kHz mono float WAV file, for the hosted plug-in to load
// through a restored state (a host has no other way to hand it a sample).
//   write_demo_sample <file>
#include "sample/DemoPluck.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: write_demo_sample <file>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto demo = makeDemoSample (false);
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), demo->sampleRate, 1, 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (demo->audio, 0, demo->audio.getNumSamples()) ? 0 : 1;
}
