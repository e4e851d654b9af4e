/*
 * Builds small WAV, RF64 and AIFF images in memory and checks whether each loads with the expected
 * frame count or is refused. A Chunk pairs real bytes with an extra length claimed only in its
 * header; writeChunks() serialises lists of them, and riff(), rf64() and form() wrap the result in
 * a container. The test sends each image through both the file and the memory loader and compares
 * the length of the pending sample.
 */
#include "SampleFixtures.h"

#include <cmath>
#include <vector>

using namespace fixtures;

// Hand-made WAV and AIFF files around metadata chunks whose declared lengths run past
// the end of the file. JUCE's readers allocate such a length before reading it.
namespace
{
constexpr int frames = 2000;         // 16-bit mono at 8 kHz
constexpr juce::int64 inflation = 64 << 20; // what an inflated chunk claims beyond its bytes

struct Chunk
{
    // Exactly four characters are written, so shorter names carry a trailing space, as in "cue ".
    const char* id;
    juce::MemoryBlock body;
    juce::int64 extra = 0; // bytes the header claims beyond the body
};

juce::MemoryBlock zeros (size_t count) { return juce::MemoryBlock (count, true); }

// Gives 2000 frames of a 440 Hz sine, 4000 bytes, in the byte order the container needs:
// little-endian for WAV, big-endian for AIFF.
juce::MemoryBlock pcm16 (bool bigEndian)
{
    juce::MemoryOutputStream out;
    for (int k = 0; k < frames; ++k)
    {
        const auto v = (short) std::lround (12000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * k / 8000.0));
        bigEndian ? out.writeShortBigEndian (v) : out.writeShort (v);
    }
    return out.getMemoryBlock();
}

void writeChunks (juce::MemoryOutputStream& out, const std::vector<Chunk>& chunks, bool bigEndian)
{
    for (const auto& c : chunks)
    {
        out.write (c.id, 4);
        // Only the header sees the extra: a 36-byte body with the inflation declares 67108900
        // bytes. The sum is made in 64 bits and its low 32 bits are written.
        const auto declared = (int) (juce::uint32) ((juce::int64) c.body.getSize() + c.extra);
        bigEndian ? out.writeIntBigEndian (declared) : out.writeInt (declared);
        out << c.body;
        // Chunks start at even offsets, and the pad byte is not part of the declared size. A
        // 3-byte body therefore declares 3 but takes 12 bytes with its header and pad.
        if (c.body.getSize() % 2 != 0)
            out.writeByte (0);
    }
}

juce::MemoryBlock fmtChunk()
{
    juce::MemoryOutputStream out;
    out.writeShort (1); // PCM
    out.writeShort (1);
    out.writeInt (8000);
    // Bytes per second: 8000 frames of one 2-byte sample. The next field is the frame size in
    // bytes.
    out.writeInt (16000);
    out.writeShort (2);
    out.writeShort (16);
    return out.getMemoryBlock();
}

// RIFF WAVE with the fmt chunk and the given chunks; the RIFF size counts what is there.
juce::MemoryBlock riff (const std::vector<Chunk>& chunks)
{
    juce::MemoryOutputStream body;
    writeChunks (body, chunks, false);
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // 4 for "WAVE", then 8 + 16 for the header and body of the fmt chunk, which is written
    // separately from the others.
    out.writeInt (4 + 8 + 16 + (int) body.getDataSize());
    out.write ("WAVE", 4);
    writeChunks (out, { { "fmt ", fmtChunk() } }, false);
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

// RF64 WAVE: ds64 gives the data chunk's size, the data chunk's own size is 0xFFFFFFFF.
juce::MemoryBlock rf64 (juce::int64 dataBytes, const std::vector<Chunk>& after)
{
    juce::MemoryOutputStream tail;
    writeChunks (tail, after, false);
    const auto audio = pcm16 (false);
    juce::MemoryOutputStream ds64;
    // 4 for "WAVE", 36 for ds64 (8 + 28), 24 for fmt and 8 for the data header, then the bytes
    // really present.
    ds64.writeInt64 (4 + 36 + 24 + 8 + (juce::int64) audio.getSize() + (juce::int64) tail.getDataSize());
    // The claimed size is the caller's and need not match the audio: 8 * frames claims 16000 bytes
    // where pcm16() supplies 4000. The sample count after it follows the claim, at 2 bytes per
    // frame.
    ds64.writeInt64 (dataBytes);
    ds64.writeInt64 (dataBytes / 2);
    ds64.writeInt (0);

    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    // -1 is written as 0xFFFFFFFF, the RF64 mark that the real size stands in ds64.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    writeChunks (out, { { "ds64", ds64.getMemoryBlock() }, { "fmt ", fmtChunk() } }, false);
    // Written by hand, because writeChunks() would declare a size derived from the body.
    out.write ("data", 4);
    out.writeInt (-1);
    out << audio << tail.getMemoryBlock();
    return out.getMemoryBlock();
}

juce::MemoryBlock cueBody()
{
    juce::MemoryOutputStream out;
    out.writeInt (1); // one cue point
    out.writeInt (1);
    out.writeInt (0);
    out.write ("data", 4);
    out.writeInt (0);
    out.writeInt (0);
    // The cue point's sample offset, inside the 2000 frames.
    out.writeInt (500);
    return out.getMemoryBlock();
}

// With the default extra of 0 these helpers declare their true size; a test row passes an extra
// only to the chunk that should overrun.
Chunk data (juce::int64 extra = 0) { return { "data", pcm16 (false), extra }; }
Chunk cue (juce::int64 extra = 0) { return { "cue ", cueBody(), extra }; }
Chunk smpl (juce::int64 extra = 0) { return { "smpl", zeros (36), extra }; }

// FORM AIFF with a COMM chunk for the given frame count and the given chunks.
juce::MemoryBlock form (int commFrames, const std::vector<Chunk>& chunks)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (1);
    // The frame count is stated here independently of the SSND size, so a row that overruns has to
    // raise both.
    comm.writeIntBigEndian (commFrames);
    comm.writeShortBigEndian (16);
    const unsigned char rate8k[10] = { 0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0 };
    comm.write (rate8k, 10);

    juce::MemoryOutputStream body;
    writeChunks (body, { { "COMM", comm.getMemoryBlock() } }, true);
    writeChunks (body, chunks, true);
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // Counts the "AIFF" type and the bytes really written, not what the inner chunks claim.
    out.writeIntBigEndian (4 + (int) body.getDataSize());
    out.write ("AIFF", 4);
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

// The two leading fields make the body 8 + 4000 bytes, so an extra of 12000 declares 16008: 8000
// frames after the fields.
Chunk ssnd (juce::int64 extra = 0)
{
    juce::MemoryOutputStream out;
    out.writeIntBigEndian (0); // offset
    out.writeIntBigEndian (0); // block size
    out << pcm16 (true);
    return { "SSND", out.getMemoryBlock(), extra };
}

Chunk inst (juce::int64 extra = 0) { return { "INST", zeros (20), extra }; }
// The length of 5 takes in the string's terminating zero.
Chunk oddName() { return { "NAME", juce::MemoryBlock ("tone", 5) }; } // 5 bytes and a pad byte
} // namespace

// Overlong audio and overlong metadata are expected to end differently. Sound data may claim too
// much and still loads at its declared length: data (6 * frames) declares 4000 + 12000 bytes,
// hence 8000 frames. An inflated cue, smpl, inst, bext or INST chunk makes the load fail, before
// or after the audio, while a cut LIST or COMT chunk does not.
TEST (SampleLoad, MetadataChunksMustFitInTheFile)
{
    const struct
    {
        const char* what;
        const char* extension;
        juce::MemoryBlock bytes;
        int length; // the loaded sample's length in frames, 0: refused
    } cases[] = {
        { "WAV with cue and smpl chunks", ".wav", riff ({ smpl(), data(), cue() }), frames },
        { "WAV with an odd-sized chunk before its cue", ".wav", riff ({ data(), { "note", juce::MemoryBlock ("abc", 3) }, cue() }), frames },
        { "WAV whose data runs past the end", ".wav", riff ({ data (6 * frames) }), 4 * frames },
        { "WAV whose trailing LIST chunk is cut", ".wav", riff ({ data(), { "LIST", zeros (12), 100 } }), frames },
        { "WAV with an inflated cue chunk", ".wav", riff ({ data(), cue (inflation) }), 0 },
        { "WAV with an inflated smpl chunk", ".wav", riff ({ data(), smpl (inflation) }), 0 },
        { "WAV with an inflated inst chunk", ".wav", riff ({ data(), { "inst", zeros (7), inflation } }), 0 },
        { "WAV with an inflated bext chunk", ".wav", riff ({ data(), { "bext", zeros (602), inflation } }), 0 },
        { "WAV with an inflated smpl chunk before the data", ".wav", riff ({ smpl (inflation), data() }), 0 },
        { "RF64 with a cue chunk", ".wav", rf64 (2 * frames, { cue() }), frames },
        { "RF64 whose data runs past the end", ".wav", rf64 (8 * frames, {}), 4 * frames },
        { "RF64 with an inflated cue chunk", ".wav", rf64 (2 * frames, { cue (inflation) }), 0 },
        { "AIFF with an INST chunk", ".aiff", form (frames, { ssnd(), inst() }), frames },
        { "AIFF with an odd-sized chunk before its INST", ".aiff", form (frames, { oddName(), inst(), ssnd() }), frames },
        { "AIFF whose sound data runs past the end", ".aiff", form (4 * frames, { ssnd (6 * frames) }), 4 * frames },
        { "AIFF whose trailing comment chunk is cut", ".aiff", form (frames, { ssnd(), { "COMT", zeros (6), 100 } }), frames },
        { "AIFF with an inflated INST chunk", ".aiff", form (frames, { ssnd(), inst (inflation) }), 0 },
        { "AIFF with an inflated INST chunk before the sound data", ".aiff", form (frames, { inst (inflation), ssnd() }), 0 },
    };

    TempFolder temp;
    for (const auto& c : cases)
        for (const bool fromFile : { false, true })
        {
            SCOPED_TRACE (std::string (c.what) + (fromFile ? ", from a file" : ", dropped"));
            // A fresh processor for each run, so a pending sample can only come from this load.
            TonvaleProcessor p (false);
            // The expected lengths count every declared frame, so autoTrim is set to 0 before
            // loading.
            setPlain (p, "autoTrim", 0.0f);
            const bool ok = fromFile ? p.loadSampleFromFile (temp.write (juce::String ("x") + c.extension, c.bytes))
                                     : p.loadSampleFromMemory (c.bytes, juce::String ("x") + c.extension);
            EXPECT_EQ (ok, c.length > 0);
            const auto s = p.engine.copyPendingSample();
            // A missing pending sample counts as length 0, the table's value for a refused file,
            // so a refusal must also leave nothing pending.
            EXPECT_EQ (s == nullptr ? 0 : s->audio.getNumSamples(), c.length);
        }
}
