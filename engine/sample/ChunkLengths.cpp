#include "ChunkLengths.h"

#include <cstdint>
#include <cstring>

namespace
{
std::uint32_t littleEndian32 (const unsigned char* b) noexcept
{
    return (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
}

std::uint64_t littleEndian64 (const unsigned char* b) noexcept
{
    return (std::uint64_t) littleEndian32 (b) | ((std::uint64_t) littleEndian32 (b + 4) << 32);
}

std::uint32_t bigEndian32 (const unsigned char* b) noexcept
{
    return ((std::uint32_t) b[0] << 24) | ((std::uint32_t) b[1] << 16) | ((std::uint32_t) b[2] << 8) | (std::uint32_t) b[3];
}

bool is (const unsigned char* id, const char* name) noexcept { return std::memcmp (id, name, 4) == 0; }

// JUCE's readers allocate these chunks' stated lengths before reading them, whatever
// the stream holds; the other chunks are read for what there is.
bool wavReaderAllocatesItsLength (const unsigned char* id) noexcept
{
    return is (id, "bext") || is (id, "smpl") || is (id, "inst") || is (id, "INST") || is (id, "cue ");
}

bool aiffReaderAllocatesItsLength (const unsigned char* id) noexcept { return is (id, "INST"); }

bool readAt (juce::InputStream& stream, juce::int64 position, unsigned char* into, int count)
{
    return stream.setPosition (position) && stream.read (into, count) == count;
}

// Puts the stream back where it was, whichever way the walk ends.
template <typename Walk>
bool fromHereAndBack (juce::InputStream& stream, Walk&& walk)
{
    const auto total = stream.getTotalLength();
    if (total < 0)
        return true;
    const auto start = stream.getPosition();
    const bool fits = walk (start, total);
    stream.setPosition (start);
    return fits;
}

bool walkWav (juce::InputStream& stream, juce::int64 start, juce::int64 total)
{
    unsigned char head[12];
    if (! readAt (stream, start, head, 12) || ! is (head + 8, "WAVE"))
        return true;
    const bool rf64 = is (head, "RF64");
    if (! rf64 && ! is (head, "RIFF"))
        return true;

    // The reader reads chunks that begin before the RIFF size's end; an RF64 file gives
    // that size, and the data chunk's, in a "ds64" chunk that must come first, and
    // without one the reader reads none.
    std::uint64_t end = rf64 ? 0 : (std::uint64_t) start + 8 + littleEndian32 (head + 4);
    juce::int64 rf64DataLength = 0;
    juce::int64 position = start + 12;
    bool first = true;

    while (position + 8 <= total && ((first && rf64) || (std::uint64_t) position < end))
    {
        unsigned char chunk[8];
        if (! readAt (stream, position, chunk, 8))
            return true;
        if (first && rf64 && ! is (chunk, "ds64"))
            return true;
        const auto length = littleEndian32 (chunk + 4);
        const auto body = position + 8;
        auto next = body + (juce::int64) length + (juce::int64) (length & 1);

        if (is (chunk, "data"))
        {
            if (rf64)
            {
                // Its 32-bit size is a stand-in; the reader takes the one in "ds64".
                if (rf64DataLength <= 0)
                    return true;
                next = body + rf64DataLength + (rf64DataLength & 1);
            }
            if (next > total)
                return true; // cut or oversized sound data: the reader reads what there is
        }
        else if ((juce::int64) length > total - body)
        {
            // A cut metadata chunk at the end of a cut file leaves its sound whole.
            return ! wavReaderAllocatesItsLength (chunk);
        }
        else if (first && rf64)
        {
            unsigned char sizes[16];
            if (length < 28 || ! readAt (stream, body, sizes, 16))
                return true;
            end = (std::uint64_t) start + 8 + littleEndian64 (sizes);
            rf64DataLength = (juce::int64) littleEndian64 (sizes + 8);
        }

        first = false;
        position = next;
    }
    return true;
}

bool walkAiff (juce::InputStream& stream, juce::int64 start, juce::int64 total)
{
    unsigned char head[12];
    if (! readAt (stream, start, head, 12) || ! is (head, "FORM") || ! (is (head + 8, "AIFF") || is (head + 8, "AIFC")))
        return true;

    // The reader takes the FORM size as signed and reads chunks that begin before its end.
    const auto end = start + 8 + (juce::int64) (std::int32_t) bigEndian32 (head + 4);
    juce::int64 position = start + 12;

    while (position < end && position + 8 <= total)
    {
        unsigned char chunk[8];
        if (! readAt (stream, position, chunk, 8))
            return true;
        const auto length = (juce::int64) bigEndian32 (chunk + 4);
        const auto body = position + 8;
        const auto chunkEnd = body + length;

        if (is (chunk, "SSND"))
        {
            if (chunkEnd > total)
                return true; // cut or oversized sound data: the reader reads what there is
        }
        else if (length > total - body)
        {
            return ! aiffReaderAllocatesItsLength (chunk);
        }

        // As the reader does: the next chunk begins at an even position in the stream.
        position = chunkEnd + (chunkEnd & 1);
    }
    return true;
}
} // namespace

bool wavChunksFitStream (juce::InputStream& stream)
{
    return fromHereAndBack (stream, [&] (juce::int64 start, juce::int64 total) { return walkWav (stream, start, total); });
}

bool aiffChunksFitStream (juce::InputStream& stream)
{
    return fromHereAndBack (stream, [&] (juce::int64 start, juce::int64 total) { return walkAiff (stream, start, total); });
}
