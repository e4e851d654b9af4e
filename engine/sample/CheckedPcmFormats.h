#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// JUCE's WAV and AIFF formats (same names, extensions and readers) that refuse a
// stream in which a metadata chunk that JUCE's reader allocates by its declared
// length declares more bytes than the stream holds (see ChunkLengths.h).
class CheckedWavAudioFormat final : public juce::WavAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};

class CheckedAiffAudioFormat final : public juce::AiffAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;
};
