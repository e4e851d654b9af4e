#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads Ogg Opus files through libopusfile (JUCE has no Opus reader of its own).
// Files are recognised by content through the stream overload, and by name through
// the file overload: ".opus", and also ".ogg", since an Ogg Opus file is an Ogg file
// (registered after JUCE's Vorbis reader, which takes the .ogg files it can read).
// Opus always decodes at 48 kHz, as floats.
// Nothing is written: createWriterFor gives no writer.
class OpusAudioFormat : public juce::AudioFormat
{
public:
    OpusAudioFormat();
    ~OpusAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
};
