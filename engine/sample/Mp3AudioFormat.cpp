/*
 * Decodes MP3 data from a juce::InputStream through libmpg123. A stream is first checked by
 * stepping over its ID3v2 tags and walking its opening frame headers; only one that passes gets a
 * reader, whose constructor opens the decoder over stream callbacks, pins the output format, scans
 * the frames for the length and rewinds. Reading then carries on from the decoder's place and
 * seeks only when a request starts elsewhere. The decoder pulls its bytes from the reader's own
 * stream, so nothing else may move that stream while the reader is in use.
 */
#include "DecoderSupport.h"
#include "Mp3AudioFormat.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const char* const mp3FormatName = "MP3 file";

// The first byte goes to the top, so the header's bits keep their stream order: ff fb 90 00
// becomes 0xfffb9000. Each byte is widened to unsigned before its shift, since a byte promoted to
// int could be shifted into the sign bit.
std::uint32_t bigEndian32 (const unsigned char* b) noexcept
{
    return ((std::uint32_t) b[0] << 24) | ((std::uint32_t) b[1] << 16) | ((std::uint32_t) b[2] << 8) | (std::uint32_t) b[3];
}

// The total size of the ID3v2 tag at b (10 bytes read), or 0 when there is none.
juce::int64 id3v2TagSize (const unsigned char* b) noexcept
{
    // Each size byte carries seven bits, so a set top bit in one of the four, or 0xff in a version
    // byte, means that these ten bytes are no tag.
    if (std::memcmp (b, "ID3", 3) != 0 || b[3] == 0xff || b[4] == 0xff
        || ((b[6] | b[7] | b[8] | b[9]) & 0x80) != 0)
        return 0;
    // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257 bytes of body, so that tag takes 267 bytes with
    // its header, or 277 with a footer.
    const juce::int64 body = ((juce::int64) b[6] << 21) | ((juce::int64) b[7] << 14) | ((juce::int64) b[8] << 7) | b[9];
    const bool footer = (b[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

// The bits that stay the same from frame to frame of one stream: MPEG version, layer
// and sample rate.
constexpr std::uint32_t streamConstantBits = 0x001e0c00;

// libmpg123 reads through these from the juce::InputStream. The stream's position when
// the reader was opened counts as offset 0.
using StreamSource = DecoderStreamSource;

mpg123_ssize_t readFromStream (void* source, void* destination, size_t numBytes)
{
    auto& s = *static_cast<StreamSource*> (source);
    return (mpg123_ssize_t) s.stream->read (destination, numBytes);
}

// Answers as lseek does, with the new offset, or -1 on failure.
off_t seekInStream (void* source, off_t offset, int whence)
{
    auto& s = *static_cast<StreamSource*> (source);
    return s.seek (offset, whence) ? (off_t) s.tell() : -1;
}

// Owns the decoder handle, while the base class deletes the stream unless input is set to null
// first. isOpen() must be true before readSamples is called, because readSamples uses the handle
// and numChannels as they are.
class Mp3Reader final : public juce::AudioFormatReader
{
public:
    explicit Mp3Reader (juce::InputStream* in) : juce::AudioFormatReader (in, mp3FormatName)
    {
        source.stream = in;
        source.base = in->getPosition();

        // A function-local static, so the library is initialised once by whichever reader comes
        // first, even with readers built on several threads, and the result is remembered.
        static const bool libraryReady = mpg123_init() == MPG123_OK;
        if (! libraryReady)
            return;

        handle = mpg123_new (nullptr, nullptr);
        if (handle == nullptr)
            return;

        // Quiet, gapless (the encoder's delay and padding are cut where the stream says
        // so), and one stream only: a second stream glued on after the first ends it.
        mpg123_param (handle, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN, 0.0);

        // Floats at the stream's own rate and channel count, fixed once the first frame is known.
        mpg123_format_none (handle);
        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);
        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        // The callbacks must be in place before the handle is opened on &source, the pointer they
        // get back. No cleanup callback is given, so closing the handle leaves the stream to the
        // base class.
        if (mpg123_replace_reader_handle (handle, readFromStream, seekInStream, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, &source) != MPG123_OK)
            return;

        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1
            || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
            return;
        // From here on only the format just found is allowed, so the channel count that
        // readSamples divides by holds. The plain count 1 or 2 works as an argument because
        // MPG123_MONO and MPG123_STEREO have those values.
        mpg123_format_none (handle);
        mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32);

        // The exact length needs one pass over the frames (a header tag may be missing or wrong).
        if (mpg123_scan (handle) != MPG123_OK)
            return;
        const auto total = mpg123_length (handle);
        // The rewind has to succeed: position starts at 0, so a first request for sample 0 reads
        // without seeking.
        if (total < 0 || mpg123_seek (handle, 0, SEEK_SET) != 0)
            return;

        sampleRate = (double) rate;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = (unsigned int) channels;
        lengthInSamples = (juce::int64) total;
        // Set last, so each early return above leaves the reader not open, while the destructor
        // still frees a handle that was made.
        opened = true;
    }

    ~Mp3Reader() override
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Zeroes the part of the request past the end and shortens numSamples to match, which can
        // leave nothing to decode.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        if (startSampleInFile != position)
        {
            if (mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET) != (off_t) startSampleInFile)
            {
                silenceDecodedChannels (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                // No start from 0 up equals -1, so the next request seeks again instead of relying
                // on a decoder whose place is unknown.
                position = -1;
                return false;
            }
            position = startSampleInFile;
        }

        const int channels = (int) numChannels;
        // The buffer holds 9216 floats, which is 4608 stereo frames or 9216 mono ones per read.
        const size_t framesPerRead = interleaved.size() / (size_t) channels;
        int done = 0;
        int idleReads = 0;
        while (done < numSamples)
        {
            // Asking for no more than is still needed leaves the decoder at the end of the
            // request, so a request that continues from there needs no seek.
            const size_t wanted = std::min ((size_t) (numSamples - done), framesPerRead);
            size_t bytes = 0;
            const int result = mpg123_read (handle, reinterpret_cast<unsigned char*> (interleaved.data()),
                                            wanted * (size_t) channels * sizeof (float), &bytes);
            // bytes covers all channels: 36864 bytes of stereo floats are 36864 / 8 = 4608 frames.
            const int got = (int) (bytes / (sizeof (float) * (size_t) channels));

            for (int ch = 0; ch < numDestChannels && got > 0; ++ch)
            {
                // The int pointers carry floats, as JUCE expects when usesFloatingPointData is
                // set. A null pointer is a channel the caller does not want.
                auto* dest = reinterpret_cast<float*> (destChannels[ch]);
                if (dest == nullptr)
                    continue;
                dest += startOffsetInDestBuffer + done;
                if (ch < channels)
                    for (int i = 0; i < got; ++i)
                        dest[i] = interleaved[(size_t) (i * channels + ch)];
                else
                    juce::FloatVectorOperations::clear (dest, got);
            }
            done += got;
            position += got;

            // A new-format notice may come without samples; anything else that delivers
            // nothing is the end of the stream or damage: the rest stays silent.
            const bool goOn = result == MPG123_OK || (result == MPG123_NEW_FORMAT && ++idleReads < 4);
            // Samples that arrive together with an end or error code are kept; the code is acted
            // on once a call delivers none.
            if (got == 0 && ! goOn)
            {
                silenceDecodedChannels (destChannels, numDestChannels, startOffsetInDestBuffer + done, numSamples - done);
                return result == MPG123_DONE;
            }
        }
        return true;
    }

private:
    // The handle keeps this member's address, so the reader must stay where it was built.
    StreamSource source;
    mpg123_handle* handle = nullptr;
    bool opened = false;
    // The sample the decoder delivers next, or -1 after a failed seek.
    juce::int64 position = 0;
    std::vector<float> interleaved = std::vector<float> (1152 * 2 * 4);
};
} // namespace

// For 0xfffb9000 the fields say MPEG-1, Layer III, 128 kbps and 44100 Hz without padding: 144 *
// 128000 / 44100 gives 417 bytes, and 418 with the padding bit set.
int mp3FrameLength (std::uint32_t header) noexcept
{
    static constexpr int mpeg1Kbps[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
    static constexpr int mpeg2Kbps[16] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 };
    static constexpr int mpeg1Rates[3] = { 44100, 48000, 32000 };

    const auto version = (header >> 19) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
    const auto layer = (header >> 17) & 3;    // 1 is Layer III
    const auto bitrateIndex = (header >> 12) & 15;
    const auto rateIndex = (header >> 10) & 3;
    // Rate index 3 has to be turned away before the lookup, since mpeg1Rates has three entries.
    if ((header & 0xffe00000) != 0xffe00000 || version == 1 || layer != 1 || bitrateIndex == 0
        || bitrateIndex == 15 || rateIndex == 3 || (header & 3) == 2)
        return 0;

    const bool mpeg1 = version == 3;
    const int kbps = (mpeg1 ? mpeg1Kbps : mpeg2Kbps)[bitrateIndex];
    // The later versions halve or quarter the MPEG-1 rate: index 1 means 48000, 24000 or 12000 Hz.
    const int rate = mpeg1Rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (int) ((header >> 9) & 1);
    return (mpeg1 ? 144 : 72) * kbps * 1000 / rate + padding;
}

bool looksLikeMp3Stream (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    // Runs on every return path. The reader built afterwards takes the current position as its
    // offset 0, so it has to be the original one.
    const juce::ScopeGuard restore { [&] { stream.setPosition (start); } };
    const auto total = stream.getTotalLength();

    auto pos = start;
    unsigned char bytes[10];
    // Several tags may follow one another; the limit of 16 bounds the work.
    for (int tags = 0; tags < 16; ++tags)
    {
        if (! stream.setPosition (pos) || stream.read (bytes, 10) != 10)
            break;
        const auto tagSize = id3v2TagSize (bytes);
        if (tagSize == 0)
            break;
        pos += tagSize;
    }

    std::uint32_t first = 0;
    for (int frames = 0; frames < mp3FramesToCheck; ++frames)
    {
        if (! stream.setPosition (pos))
            return false;
        const int got = stream.read (bytes, 4);
        if (got == 0)
            return frames > 0; // the stream ended right after a frame
        if (got < 4)
            return false;
        // With a known length exactly 128 bytes must remain; with an unknown one (negative total)
        // the three letters are enough.
        if (frames > 0 && std::memcmp (bytes, "TAG", 3) == 0)
            return total < 0 || total - pos == 128; // an ID3v1 tag closes the stream

        const auto header = bigEndian32 (bytes);
        const int length = mp3FrameLength (header);
        if (length == 0)
            return false;
        if (frames == 0)
            first = header;
        else if ((header & streamConstantBits) != (first & streamConstantBits))
            return false;

        // A frame that ends exactly at total is not a cut one: if frames are still to be checked,
        // the next round reads 0 bytes and accepts the stream there.
        pos += length;
        if (total >= 0 && pos > total)
            return true; // a cut last frame
    }
    return true;
}

Mp3AudioFormat::Mp3AudioFormat() : juce::AudioFormat (mp3FormatName, ".mp3") {}
Mp3AudioFormat::~Mp3AudioFormat() = default;

juce::Array<int> Mp3AudioFormat::getPossibleSampleRates() { return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 }; }
juce::Array<int> Mp3AudioFormat::getPossibleBitDepths() { return { 32 }; }
bool Mp3AudioFormat::canDoStereo() { return true; }
bool Mp3AudioFormat::canDoMono() { return true; }
bool Mp3AudioFormat::isCompressed() { return true; }

juce::AudioFormatReader* Mp3AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    if (looksLikeMp3Stream (*sourceStream))
    {
        auto reader = std::make_unique<Mp3Reader> (sourceStream);
        if (reader->isOpen())
            return reader.release();
        reader->input = nullptr; // deleted below or kept by the caller
    }

    // Reached when the check turned the stream away and when the decoder could not open it. In the
    // second case the reader is already destroyed with input cleared, so the stream is deleted
    // just once.
    if (deleteStreamIfOpeningFails)
        delete sourceStream;
    return nullptr;
}

juce::AudioFormatWriter* Mp3AudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                          const juce::StringPairArray&, int)
{
    return nullptr;
}
