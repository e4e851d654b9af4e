#include "SampleFormats.h"

#include "OpusAudioFormat.h"

namespace
{
// JUCE's MP3 reader hunts for frame headers anywhere in its input and takes an Ogg
// Opus stream, tried on it before the Opus reader, for 8 kHz noise. An Ogg stream
// (which opens with the page marker "OggS") is never an MP3 file, so it is declined
// here and left to the readers after this one.
class Mp3AudioFormatWithoutOgg final : public juce::MP3AudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        if (stream != nullptr && startsWithOggPage (*stream))
        {
            if (deleteStreamIfOpeningFails)
                delete stream;
            return nullptr;
        }
        return juce::MP3AudioFormat::createReaderFor (stream, deleteStreamIfOpeningFails);
    }

private:
    static bool startsWithOggPage (juce::InputStream& stream)
    {
        const auto start = stream.getPosition();
        char marker[4] {};
        const bool ogg = stream.read (marker, 4) == 4 && std::memcmp (marker, "OggS", 4) == 0;
        stream.setPosition (start);
        return ogg;
    }
};
} // namespace

void registerSampleFormats (juce::AudioFormatManager& manager)
{
    // The same list and order as registerBasicFormats on this platform, with the MP3
    // reader above in place of JUCE's own.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new Mp3AudioFormatWithoutOgg(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
}
