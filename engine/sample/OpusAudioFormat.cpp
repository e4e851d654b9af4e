/*
 * Decodes Ogg Opus data from a juce::InputStream through libopusfile. Creating a reader opens the
 * decoder over three stream callbacks and takes length and channel count from it; if that fails,
 * the reader is dropped and the stream is deleted or handed back as the caller asked. Each read
 * seeks if the decoder is not already at the requested sample, then decodes packet by packet into
 * an interleaved buffer and spreads the result over the destination channels. The reader's
 * position must follow what the decoder has delivered, not what the caller has received.
 */
#include "DecoderSupport.h"
#include "OpusAudioFormat.h"

#include <opus/opusfile.h>

#include <cstdio>
#include <vector>

namespace
{
const char* const opusFormatName = "Opus file";

// The stream's position when the reader was opened counts as offset 0, so that
// a stream that does not start at the file's first byte still works.
using StreamSource = DecoderStreamSource;

int readFromStream (void* source, unsigned char* destination, int numBytes)
{
    auto& s = *static_cast<StreamSource*> (source);
    return s.stream->read (destination, (size_t) numBytes);
}

// Answers as fseek does, with 0 or -1; the library asks for the resulting place through
// tellStream.
int seekInStream (void* source, opus_int64 offset, int whence)
{
    auto& s = *static_cast<StreamSource*> (source);
    return s.seek (offset, whence) ? 0 : -1;
}

opus_int64 tellStream (void* source)
{
    auto& s = *static_cast<StreamSource*> (source);
    return s.tell();
}

// Owns the OggOpusFile, while the base class deletes the stream unless input is set to null first.
// readSamples may be called only when isOpen() is true, since it uses the file pointer unchecked.
class OpusReader final : public juce::AudioFormatReader
{
public:
    explicit OpusReader (juce::InputStream* in) : juce::AudioFormatReader (in, opusFormatName)
    {
        source.stream = in;
        source.base = in->getPosition();

        // The null entry is the close callback: op_free then leaves the stream alone, and the base
        // class deletes it after this class's destructor has run.
        const OpusFileCallbacks callbacks { readFromStream, seekInStream, tellStream, nullptr };
        int error = 0;
        file = op_open_callbacks (&source, &callbacks, nullptr, 0, &error);
        if (file == nullptr)
            return;

        // Only a stream whose length is known can be read into one buffer.
        const auto total = op_pcm_total (file, -1);
        // Link -1 means the whole stream for the total but the current link for the channel count,
        // so links of a chained stream may differ from the count stored here.
        const int channels = op_channel_count (file, -1);
        if (total < 0 || channels <= 0)
            return;

        sampleRate = 48000.0;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) channels;
        lengthInSamples = total;
        opened = true;
    }

    ~OpusReader() override
    {
        if (file != nullptr)
            op_free (file);
    }

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Zeroes what lies past the end and shortens numSamples, possibly to nothing.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        if (startSampleInFile != position)
        {
            if (op_pcm_seek (file, startSampleInFile) != 0)
            {
                silenceDecodedChannels (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                return false;
            }
            position = startSampleInFile;
        }

        int done = 0;
        while (done < numSamples)
        {
            int link = 0;
            // The capacity is passed in floats over all channels, while the result counts samples
            // per channel.
            const int got = op_read_float (file, interleaved.data(), (int) interleaved.size(), &link);
            if (got <= 0)
            {
                // End of the stream or damaged data: what was not decoded stays silent.
                silenceDecodedChannels (destChannels, numDestChannels, startOffsetInDestBuffer + done, numSamples - done);
                // 0 is the regular end and counts as success; a negative value is a decoding
                // error.
                return got == 0;
            }

            // Asked again for every read, because the interleaving follows the link that the
            // samples came from. A mono link in a stereo stream fills channel 0 and leaves channel
            // 1 cleared.
            const int linkChannels = op_channel_count (file, link);
            const int used = juce::jmin (got, numSamples - done);
            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                auto* dest = reinterpret_cast<float*> (destChannels[ch]);
                if (dest == nullptr)
                    continue;
                dest += startOffsetInDestBuffer + done;
                if (ch < linkChannels)
                    for (int i = 0; i < used; ++i)
                        dest[i] = interleaved[(size_t) (i * linkChannels + ch)];
                else
                    juce::FloatVectorOperations::clear (dest, used);
            }
            done += used;
            // Counts everything decoded, not just the part used. If a request for 1000 samples
            // from 0 is met by two reads of 960, 40 of the second are used and position becomes
            // 1920, so a request starting at 1000 seeks.
            position += got;

            // A read past the requested stretch leaves the decoder ahead of us;
            // the next request seeks back.
        }
        return true;
    }

private:
    StreamSource source;
    OggOpusFile* file = nullptr;
    bool opened = false;
    // The sample, at 48 kHz, that the decoder delivers next.
    juce::int64 position = 0;
    // 120 ms, the longest Opus packet, for up to eight channels.
    std::vector<float> interleaved = std::vector<float> (5760 * 8);
};
} // namespace

OpusAudioFormat::OpusAudioFormat() : juce::AudioFormat (opusFormatName, ".opus .ogg") {}
OpusAudioFormat::~OpusAudioFormat() = default;

juce::Array<int> OpusAudioFormat::getPossibleSampleRates() { return { 48000 }; }
juce::Array<int> OpusAudioFormat::getPossibleBitDepths() { return { 32 }; }
bool OpusAudioFormat::canDoStereo() { return true; }
bool OpusAudioFormat::canDoMono() { return true; }
bool OpusAudioFormat::isCompressed() { return true; }

juce::AudioFormatReader* OpusAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    // The reader holds the stream from here on. If it is not open and input is left set,
    // destroying it on return deletes the stream too, which is what deleteStreamIfOpeningFails
    // asks for.
    auto reader = std::make_unique<OpusReader> (sourceStream);
    if (reader->isOpen())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr; // the caller keeps the stream and tries the next format
    return nullptr;
}

juce::AudioFormatWriter* OpusAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                           const juce::StringPairArray&, int)
{
    return nullptr;
}
