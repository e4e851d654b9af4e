#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

// Reads MPEG-1/2/2.5 Layer III files through libmpg123, in place of JUCE's MP3 reader,
// which hunts for something like a frame header anywhere in its input and so decodes
// any bytes at all (an executable, a PNG, random data) as full-scale noise.
// A stream is taken only when it is a real MP3 stream: after any ID3v2 tags it begins
// with a run of valid frame headers, each exactly where the frame before it ends
// (see looksLikeMp3Stream). Files are claimed by the name ".mp3". Decodes as floats at
// the stream's own rate; nothing is written.
class Mp3AudioFormat : public juce::AudioFormat
{
public:
    Mp3AudioFormat();
    ~Mp3AudioFormat() override;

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

// How many frames in a row a stream must begin with (fewer only when the stream ends sooner).
constexpr int mp3FramesToCheck = 4;

// Reads from the stream's position and puts it back. True when, after any ID3v2 tags,
// the stream begins with mp3FramesToCheck Layer III frames of one MPEG version and one
// sample rate, each header where the previous frame ends; a shorter stream must hold at
// least one frame and nothing but such frames up to its end (a cut last frame, or an
// ID3v1 tag after the last frame, is allowed there).
bool looksLikeMp3Stream (juce::InputStream& stream);

// The length in bytes of the Layer III frame that this 32-bit header starts, or 0 when
// it is not a valid Layer III header (free-format bit rates count as invalid: their
// length cannot be known from the header).
int mp3FrameLength (std::uint32_t header) noexcept;
