/*
 * Checks how a sample gets into the processor: from a file, from bytes in memory, from a restored
 * state or as the built-in demo. The inputs are made on the spot as encoded tones, hand-written
 * headers with false claims, random bytes, and cut or damaged copies, next to two fixture files.
 * Results are read from the sample pending in the engine, so no test has to render a block. For a
 * load that must fail, the processor's state is captured before and compared afterwards. The
 * generation counter shows whether a change was counted, which also covers restored states, where
 * no result is returned.
 */
#include "FifoWatch.h"
#include "SampleFixtures.h"

#include <climits>

using namespace fixtures;

namespace
{
// The count is cut down to what remains after from. from itself must not exceed the size, because
// the subtraction is unsigned.
juce::MemoryBlock slice (const juce::MemoryBlock& bytes, size_t from, size_t count)
{
    return juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + from, std::min (count, bytes.getSize() - from));
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
juce::MemoryBlock randomBytes (int seed, size_t count)
{
    juce::Random random (seed);
    juce::MemoryBlock bytes (count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (char) random.nextInt (256);
    return bytes;
}

// A WAV header (RIFF, or RF64 with a ds64 chunk) that claims dataBytes of 8-bit mono
// audio and carries only a few real bytes of it.
juce::MemoryBlock claimingWav (bool rf64, juce::int64 dataBytes)
{
    juce::MemoryOutputStream out;
    out.write (rf64 ? "RF64" : "RIFF", 4);
    // All bits set: in an RF64 file this marks the 32-bit size as unused, and the ds64 chunk holds
    // the real one.
    out.writeInt (-1);
    out.write ("WAVE", 4);
    if (rf64)
    {
        out.write ("ds64", 4);
        // Three 64-bit fields and one 32-bit field: 3 * 8 + 4 = 28 bytes.
        out.writeInt (28);
        out.writeInt64 (dataBytes + 36);
        out.writeInt64 (dataBytes);
        // This is the frame count. It equals the byte count because a frame of 8-bit mono is one
        // byte.
        out.writeInt64 (dataBytes);
        out.writeInt (0);
    }
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);       // PCM
    out.writeShort (1);       // mono
    out.writeInt (44100);
    out.writeInt (44100);
    out.writeShort (1);
    out.writeShort (8);
    out.write ("data", 4);
    // 2^33 does not fit in this field, so RF64 writes -1 here and relies on ds64. The plain RIFF
    // form can claim at most 4,294,967,295 bytes, which is the value its test uses.
    out.writeInt (rf64 ? -1 : (int) (juce::uint32) dataBytes);
    // 8-bit WAV samples are unsigned with silence at 128, so these bytes alternate between 68 and
    // 188.
    for (int i = 0; i < 64; ++i)
        out.writeByte ((char) (128 + (i % 2 ? 60 : -60)));
    return out.getMemoryBlock();
}

// An AIFF file with a COMM chunk of the given fields (1,024 frames at 8 kHz) but no
// sound-data chunk, so that nothing bounds the length the COMM chunk claims.
juce::MemoryBlock claimingAiff (short channels, short bits)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // The form type, the COMM chunk with its 8-byte header and the XTRA chunk with its own: 4 + 26
    // + 72 = 102. The outer size is truthful, so only the COMM fields are out of the ordinary.
    out.writeIntBigEndian (4 + 8 + 18 + 8 + 64);
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (channels);
    out.writeIntBigEndian (1024);
    out.writeShortBigEndian (bits);
    const unsigned char rate8k[10] = { 0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0 };
    // AIFF stores the sample rate as a ten-byte extended float, which completes the COMM chunk: 2
    // + 4 + 2 + 10 = 18.
    out.write (rate8k, 10);
    // This chunk stands where the sound data would be, so the file has bytes after COMM but no
    // SSND chunk.
    out.write ("XTRA", 4);
    out.writeIntBigEndian (64);
    out.writeRepeatedByte (0x11, 64);
    return out.getMemoryBlock();
}

// A 32-bit float WAV header with the given number of channels that claims four
// frames and carries 64 bytes of them.
juce::MemoryBlock manyChannelWav (int channels)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The outer size counts the 64 bytes really present, unlike the data chunk's own size below.
    // With 2,000 channels that one claims 4 * 2000 * 4 = 32,000 bytes.
    out.writeInt (4 + 8 + 16 + 8 + 64);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    out.writeInt (8000);
    out.writeInt (8000 * channels * 4);
    // The bytes per frame have to fit in 16 bits, which limits channels to 16,383. The 2,000 used
    // here give 8,000.
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (4 * channels * 4);
    out.writeRepeatedByte (0, 64);
    return out.getMemoryBlock();
}

// An encoded tone with what decoding it must give. lossless marks the formats whose exact length
// can be checked; the others also get a wider pitch tolerance.
struct Encoded
{
    const char* what;
    const char* extension;
    juce::MemoryBlock bytes;
    int channels;
    double rate;
    bool lossless;
};

// The 440 Hz tone in every format the processor reads.
std::vector<Encoded> toneInEveryFormat()
{
    // The Vorbis file is longer so that it spans several Ogg pages, as the Opus fixture
    // does: a cut then leaves whole pages before it.
    const auto mono44 = toneAudio (1, 44100.0), stereo48 = toneAudio (2, 48000.0),
               longStereo48 = toneAudio (2, 48000.0, 3.0);
    return {
        { "WAV 16-bit", ".wav", wav (mono44, 44100.0, 16), 1, 44100.0, true },
        { "WAV 24-bit stereo", ".wav", wav (stereo48, 48000.0, 24), 2, 48000.0, true },
        { "WAV float", ".wav", wav (mono44, 44100.0, 32), 1, 44100.0, true },
        { "AIFF 16-bit stereo", ".aiff", encode (juce::AiffAudioFormat(), stereo48, 48000.0, 16), 2, 48000.0, true },
        { "FLAC 24-bit", ".flac", encode (juce::FlacAudioFormat(), mono44, 44100.0, 24), 1, 44100.0, true },
        { "Ogg Vorbis stereo", ".ogg", encode (juce::OggVorbisAudioFormat(), longStereo48, 48000.0, 16, 2), 2, 48000.0, false },
        { "MP3", ".mp3", fixtureBytes ("tone-440-mono-44k.mp3"), 1, 44100.0, false },
        { "Opus stereo", ".opus", fixtureBytes ("tone-440-stereo-48k.opus"), 2, 48000.0, false },
    };
}

// The sample last handed to the engine, whether or not a block has been processed since. It is
// null before the first load and after a clear.
SampleDataPtr loaded (const TonvaleProcessor& p) { return p.engine.copyPendingSample(); }
} // namespace

TEST (SampleLoad, FormatsAreTriedInRegistrationOrder)
{
    TonvaleProcessor p (false);
    juce::StringArray names;
    for (int i = 0; i < p.formatManager.getNumKnownFormats(); ++i)
        names.add (p.formatManager.getKnownFormat (i)->getFormatName());
    // The order is part of the behaviour: Vorbis comes before Opus, so an .ogg file goes to the
    // Vorbis reader first and to Opus only when that declines. The first entry is also the default
    // format.
    EXPECT_EQ (names, juce::StringArray ({ "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file", "MP3 file", "Opus file" }));
    EXPECT_EQ (p.formatManager.getDefaultFormat()->getFormatName(), "WAV file");
}

TEST (SampleLoad, PlateauFileWithAndWithoutAutoTrim)
{
    TempFolder temp;
    // Silence, then 0.5 from frame 10000 up to 59999, then silence to frame 99999. Both edges are
    // exact, so the trim points can be given as whole numbers.
    const auto decoded = makeAudio (1, 100000, [] (int, int k) { return k >= 10000 && k < 60000 ? 0.5f : 0.0f; });
    const auto file = temp.write ("plateau.wav", wav (decoded, 44100.0, 16));

    // Trimming keeps 88 frames before the plateau, so it starts at 10000 - 88 = 9912. It ends at
    // 9912 + 50969 = 60881, which is 881 frames after the plateau. The cuts are 9912 in front and
    // 39119 behind, 49031 together. contentEnd moves with the start: 60440 - 9912 = 50528.
    const struct { bool trim; int start, length, onset, contentEnd, removed; } cases[] = {
        { true, 9912, 50969, 88, 50528, 49031 },
        { false, 0, 100000, 10000, 60440, 0 },
    };
    for (const auto& c : cases)
    {
        TonvaleProcessor p (false);
        setPlain (p, "autoTrim", c.trim ? 1.0f : 0.0f);
        ASSERT_TRUE (p.loadSampleFromFile (file));
        const auto s = loaded (p);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->audio.getNumChannels(), 1);
        ASSERT_EQ (s->audio.getNumSamples(), c.length) << c.trim;
        EXPECT_EQ (s->sampleRate, 44100.0);
        EXPECT_EQ (s->onset, c.onset) << c.trim;
        EXPECT_EQ (s->contentEnd, c.contentEnd) << c.trim;
        EXPECT_EQ (s->removedSamples, c.removed) << c.trim;
        // A constant level has no period to detect, so the root stays at 60 with no confidence.
        EXPECT_FALSE (s->hasPitch);
        EXPECT_EQ (s->rootMidi, 60.0);
        EXPECT_EQ (s->confidence, 0.0f);
        EXPECT_EQ (s->name, "plateau.wav");
        // The first, last and onset frames, and the one before the onset, are looked up in the
        // untrimmed audio at start + k. An error of one frame in the cut would show at the onset
        // pair, where the level jumps from 0 to 0.5.
        for (int k : { 0, c.onset - 1, c.onset, c.length - 1 })
            EXPECT_EQ (s->audio.getSample (0, k), decoded.getSample (0, c.start + k)) << c.trim << " at " << k;
    }
}

TEST (SampleLoad, SineBetweenSilencesFromAFile)
{
    TempFolder temp;
    const auto audio = makeAudio (1, 4410 + 44100 + 4410, [] (int, int k) {
        // Time is counted from the start of the tone, so the sine begins at phase 0 after the 4410
        // silent frames.
        const int t = k - 4410;
        return t < 0 || t >= 44100 ? 0.0f : 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t / 44100.0);
    });
    TonvaleProcessor p (false);
    ASSERT_TRUE (p.loadSampleFromFile (temp.write ("a440.wav", wav (audio))));
    const auto s = loaded (p);
    EXPECT_EQ (s->onset, 88);
    // Of 52,920 frames 45,068 are kept, 968 more than the 44,100 of the sine. autoTrim is not set
    // in this test, so this also pins its default as on.
    EXPECT_EQ (s->removedSamples, 7852);
    EXPECT_TRUE (s->hasPitch);
    // 440 Hz is MIDI note 69.
    EXPECT_NEAR (s->rootMidi, 69.0, 0.001);
    EXPECT_FLOAT_EQ (s->confidence, 1.0f);
}

TEST (SampleLoad, EveryFormatByNameAndByContent)
{
    TempFolder temp;
    for (const auto& f : toneInEveryFormat())
    {
        ASSERT_GT (f.bytes.getSize(), 0u) << f.what;
        const auto file = temp.write (juce::String ("tone") + f.extension, f.bytes);
        for (const bool byContent : { false, true })
        {
            TonvaleProcessor p (true);
            // Trimming could change the length, and the lossless formats are checked for exactly
            // half a second: 22,050 frames at 44.1 kHz or 24,000 at 48 kHz.
            setPlain (p, "autoTrim", 0.0f);
            // The extension .bin belongs to no known format, so the bytes alone have to identify
            // themselves.
            const bool ok = byContent ? p.loadSampleFromMemory (f.bytes, "dropped.bin") : p.loadSampleFromFile (file);
            ASSERT_TRUE (ok) << f.what << (byContent ? " by content" : " by name");
            const auto s = loaded (p);
            EXPECT_EQ (s->audio.getNumChannels(), f.channels) << f.what;
            EXPECT_EQ (s->sampleRate, f.rate) << f.what;
            EXPECT_TRUE (s->hasPitch) << f.what;
            EXPECT_NEAR (s->rootMidi, 69.0, f.lossless ? 0.01 : 0.05) << f.what;
            if (f.lossless)
            {
                EXPECT_EQ (s->audio.getNumSamples(), (int) (0.5 * f.rate)) << f.what;
            }
            if (f.channels == 2) // left at amplitude 0.5, right at 0.25
            {
                // The channels have different levels so that a swap or a mix to mono would show:
                // 0.5 / 0.25 = 2, while a swap would give 0.5. The tolerance leaves room for the
                // lossy codecs.
                EXPECT_NEAR (s->audio.getMagnitude (0, 0, s->audio.getNumSamples())
                                 / s->audio.getMagnitude (1, 0, s->audio.getNumSamples()), 2.0f, 0.2f)
                    << f.what;
            }
            // Bytes from memory have no file behind them, so only a name is kept and the path
            // stays empty.
            EXPECT_EQ (p.getSamplePath(), byContent ? juce::String() : file.getFullPathName()) << f.what;
            EXPECT_EQ (p.getSampleName(), byContent ? "dropped.bin" : file.getFileName()) << f.what;
        }
    }
}

TEST (SampleLoad, NameDecidesForFilesButNotForDroppedBytes)
{
    TempFolder temp;
    const auto bytes = wav (toneAudio (1, 44100.0));
    const auto opus = fixtureBytes ("tone-440-stereo-48k.opus");

    TonvaleProcessor p (false);
    ASSERT_TRUE (p.loadSampleFromMemory (bytes, "song.mp3")); // decoded by content
    EXPECT_EQ (p.getSampleName(), "song.mp3");
    EXPECT_EQ (p.getSamplePath(), "");
    EXPECT_EQ (loaded (p)->name, "song.mp3");

    const auto before = SampleState::of (p);
    // The same bytes that just loaded under a wrong name from memory are refused as files, because
    // a file needs a known extension before its content is looked at.
    EXPECT_FALSE (p.loadSampleFromFile (temp.write ("tone.txt", bytes)));
    EXPECT_FALSE (p.loadSampleFromFile (temp.write ("tone.m4a", bytes)));
    EXPECT_FALSE (p.loadSampleFromFile (temp.write ("tone", bytes)));
    // After three refusals the sample loaded from memory must still be in place.
    EXPECT_TRUE (SampleState::of (p) == before);

    // An Ogg Opus file is an Ogg file: the Vorbis reader declines it and the Opus reader takes it.
    EXPECT_TRUE (p.loadSampleFromFile (temp.write ("opus-inside.ogg", opus)));
    EXPECT_EQ (loaded (p)->sampleRate, 48000.0);
}

TEST (SampleLoad, FailedLoadsChangeNothing)
{
    TempFolder temp;
    const auto tone = wav (toneAudio (1, 44100.0), 44100.0, 16);
    const auto noise = randomBytes (11, 4096);
    // A folder with a .wav name gets past a check of the extension, so it has to be refused for
    // what it is.
    temp.folder.getChildFile ("folder.wav").createDirectory();

    TonvaleProcessor p (true);
    p.loadDemoSample();
    // A successful load resets the region. Moving it away from its defaults makes a reset by a
    // failing load visible in the comparison.
    moveRegion (p);
    const auto before = SampleState::of (p);
    ASSERT_NE (before.sample, nullptr);

    // The cases run in turn on one processor and share one captured state. That works because none
    // of them may change anything; the first that does makes the later comparisons fail too.
    const struct { const char* what; std::function<bool()> load; } cases[] = {
        { "missing file", [&] { return p.loadSampleFromFile (temp.folder.getChildFile ("missing.wav")); } },
        { "folder", [&] { return p.loadSampleFromFile (temp.folder.getChildFile ("folder.wav")); } },
        { "zero-byte file", [&] { return p.loadSampleFromFile (temp.write ("empty.wav", {})); } },
        { "zero bytes dropped", [&] { return p.loadSampleFromMemory ({}, "empty.wav"); } },
        { "random bytes dropped", [&] { return p.loadSampleFromMemory (noise, "noise.wav"); } },
        { "random bytes as .wav", [&] { return p.loadSampleFromFile (temp.write ("noise.wav", noise)); } },
        { "random bytes as .flac", [&] { return p.loadSampleFromFile (temp.write ("noise.flac", noise)); } },
        { "random bytes as .ogg", [&] { return p.loadSampleFromFile (temp.write ("noise.ogg", noise)); } },
        { "random bytes as .aiff", [&] { return p.loadSampleFromFile (temp.write ("noise.aiff", noise)); } },
        { "random bytes as .opus", [&] { return p.loadSampleFromFile (temp.write ("noise.opus", noise)); } },
        { "WAV cut inside its header", [&] { return p.loadSampleFromMemory (slice (tone, 0, 30), "cut.wav"); } },
        { "WAV claiming 4,294,967,295 frames", [&] { return p.loadSampleFromMemory (claimingWav (false, 0xffffffffLL), "x.wav"); } },
        { "RF64 claiming 2^33 frames", [&] { return p.loadSampleFromMemory (claimingWav (true, 1LL << 33), "x.wav"); } },
        { "RF64 claiming a negative length", [&] { return p.loadSampleFromMemory (claimingWav (true, -4096), "x.wav"); } },
        // Layouts on which JUCE's PCM readers would loop forever or divide by zero.
        { "WAV with 2,000 channels", [&] { return p.loadSampleFromMemory (manyChannelWav (2000), "x.wav"); } },
        { "AIFF with 4 bits per sample", [&] { return p.loadSampleFromMemory (claimingAiff (1, 4), "x.aiff"); } },
        { "AIFF with 0x8001 channels", [&] { return p.loadSampleFromMemory (claimingAiff ((short) 0x8001, 16), "x.aiff"); } },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (c.load()) << c.what;
        EXPECT_TRUE (SampleState::of (p) == before) << c.what;
    }
}

TEST (SampleLoad, LoadsBeyondTheMemoryBudgetAreRefused)
{
    const auto bytes = wav (toneAudio (2, 44100.0));
    // The budget is compared with the peak need of a load, here for 22,050 stereo frames, and not
    // with the size of the encoded bytes.
    const auto need = peakLoadBytes ((int) (0.5 * 44100.0), 2);
    TonvaleProcessor p (false);

    // The two budgets, one byte apart, pin the limit as inclusive: a load that needs exactly the
    // budget is accepted.
    p.sampleMemoryBudget = need - 1;
    EXPECT_FALSE (p.loadSampleFromMemory (bytes, "big.wav"));
    EXPECT_EQ (p.sampleGeneration.load(), 0);
    EXPECT_EQ (loaded (p), nullptr);

    p.sampleMemoryBudget = need;
    EXPECT_TRUE (p.loadSampleFromMemory (bytes, "big.wav"));

    // Half of the machine's memory, and at least enough for a few minutes of stereo.
    EXPECT_GE (defaultSampleMemoryBudget(), peakLoadBytes (44100 * 60 * 10, 2));
}

TEST (SampleLoad, TruncatedFilesKeepWhatWasDecodedAndSilenceTheRest)
{
    for (const auto& f : toneInEveryFormat())
    {
        // The cut at 85 % lies well past the header and well before the last 5 % of the audio,
        // which must come out silent. The gap between the two allows for headers and for
        // compression that is not even over the file.
        const size_t cut = f.bytes.getSize() * 85 / 100;
        TonvaleProcessor p (false);
        setPlain (p, "autoTrim", 0.0f);
        ASSERT_TRUE (p.loadSampleFromMemory (slice (f.bytes, 0, cut), "cut")) << f.what;
        const auto s = loaded (p);
        expectConsistent (*s, -1);
        EXPECT_EQ (s->audio.getNumChannels(), f.channels) << f.what;
        EXPECT_TRUE (s->hasPitch) << f.what;
        if (f.lossless) // the header's length stands; the part past the cut is silent
        {
            const int length = (int) (0.5 * f.rate);
            // A half-second tone at 44.1 kHz keeps its 22,050 frames. The first 5,512 must be
            // loud, and the last 1,103, from frame 20,947 on, must be exactly 0. Without clearing,
            // the frames that were not decoded could hold leftover memory.
            ASSERT_EQ (s->audio.getNumSamples(), length) << f.what;
            EXPECT_GT (s->audio.getMagnitude (0, length / 4), 0.4f) << f.what;
            EXPECT_EQ (s->audio.getMagnitude (length * 95 / 100, length - length * 95 / 100), 0.0f) << f.what;
        }
    }
}

TEST (SampleLoad, CorruptedFilesLoadOrFailCleanly)
{
    for (const auto& f : toneInEveryFormat())
    {
        // A larger stride damages fewer bytes, so each format is tried with light and with heavy
        // damage.
        for (const int stride : { 97, 13 })
        {
            auto bytes = f.bytes;
            // Damage starts a third of the way in, which leaves the opening of the file readable
            // and sends the decoder into the broken part. An XOR with a nonzero value changes each
            // byte it touches.
            for (size_t i = bytes.getSize() / 3; i < bytes.getSize(); i += (size_t) stride)
                bytes[i] = (char) (bytes[i] ^ 0x5a);

            TonvaleProcessor p (false);
            p.loadDemoSample();
            const auto before = SampleState::of (p);
            // Either result is allowed, since some decoders carry on past damage. What must not
            // happen is a mixture: success counts exactly one generation, and failure leaves the
            // demo sample untouched.
            if (p.loadSampleFromMemory (bytes, "damaged"))
            {
                expectConsistent (*loaded (p), -1);
                EXPECT_EQ (p.sampleGeneration.load(), before.generation + 1) << f.what;
            }
            else
            {
                EXPECT_TRUE (SampleState::of (p) == before) << f.what;
            }
        }
    }
}

TEST (SampleLoad, FourChannelsKeepTheFirstTwo)
{
    // The channels have peaks of 0.2, 0.4, 0.6 and 0.8. Folding the last two into the first two
    // would therefore change the samples, and the comparison below is bit for bit.
    const auto audio = makeAudio (4, 20000, [] (int ch, int k) { return (float) (ch + 1) * 0.2f * (float) std::sin (k * 0.03); });
    TonvaleProcessor p (false);
    setPlain (p, "autoTrim", 0.0f);
    ASSERT_TRUE (p.loadSampleFromMemory (wav (audio), "quad.wav"));
    const auto s = loaded (p);
    ASSERT_EQ (s->audio.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (s->audio.getReadPointer (ch), audio.getReadPointer (ch), sizeof (float) * 20000)) << ch;
}

TEST (SampleLoad, NonFiniteDecodedValuesAreCleanedOnlyByThePlugIn)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = { nan, inf, -inf, 1.5f, -3.0f, 0.25f, -1.0f, 1.0f };
    // One frame per value. The file has to hold floats, as integer samples could not carry NaN,
    // infinity or 1.5.
    const auto audio = makeAudio (1, 8, [&] (int, int k) { return values[k]; });
    const auto bytes = wav (audio);

    const struct { bool sanitise; float expected[8]; } cases[] = {
        { true, { 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.25f, -1.0f, 1.0f } },
        { false, { nan, inf, -inf, 1.5f, -3.0f, 0.25f, -1.0f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        TonvaleProcessor p (c.sanitise);
        // With trimming on, a file of eight frames might lose some, and the values are compared by
        // index.
        setPlain (p, "autoTrim", 0.0f);
        ASSERT_TRUE (p.loadSampleFromMemory (bytes, "wild.wav"));
        const auto s = loaded (p);
        ASSERT_EQ (s->audio.getNumSamples(), 8);
        for (int k = 0; k < 8; ++k)
        {
            const float v = s->audio.getSample (0, k);
            // NaN is not equal to itself, so it needs its own check.
            if (std::isnan (c.expected[k]))
            {
                EXPECT_TRUE (std::isnan (v)) << c.sanitise << " at " << k;
            }
            else
            {
                EXPECT_EQ (v, c.expected[k]) << c.sanitise << " at " << k;
            }
        }
    }
}

TEST (SampleOperations, GenerationCountsEveryChangeAndNoFailure)
{
    TempFolder temp;
    const auto bytes = wav (toneAudio (1, 44100.0));
    const auto file = temp.write ("tone.wav", bytes);
    TonvaleProcessor p (false);

    // The numbers add up along one processor, so the order of the steps matters. Reloading the
    // same file and clearing when already empty still count, while both failed loads leave the
    // number as it was.
    const struct { const char* what; std::function<void()> step; int generation; } steps[] = {
        { "failed file load", [&] { p.loadSampleFromFile (temp.folder.getChildFile ("nothing.wav")); }, 0 },
        { "file load", [&] { p.loadSampleFromFile (file); }, 1 },
        { "the same file again", [&] { p.loadSampleFromFile (file); }, 2 },
        { "demo", [&] { p.loadDemoSample(); }, 3 },
        { "demo again", [&] { p.loadDemoSample(); }, 4 },
        { "clear", [&] { p.clearSample(); }, 5 },
        { "clear again", [&] { p.clearSample(); }, 6 },
        { "failed memory load", [&] { p.loadSampleFromMemory (randomBytes (5, 100), "x.wav"); }, 6 },
        { "memory load", [&] { p.loadSampleFromMemory (bytes, "x.wav"); }, 7 },
    };
    for (const auto& s : steps)
    {
        s.step();
        EXPECT_EQ (p.sampleGeneration.load(), s.generation) << s.what;
    }
}

TEST (SampleOperations, RegionIsResetByLoadsButNotByClear)
{
    TonvaleProcessor p (false);
    // The comparison is exact, which suits the reset values 0, 1, 0 and 0: the whole sample
    // without fades.
    const auto regionIs = [&p] (float a, float b, float c, float d) {
        return plain (p, "sampleStart") == a && plain (p, "sampleEnd") == b && plain (p, "fadeIn") == c
               && plain (p, "fadeOut") == d;
    };

    moveRegion (p);
    p.loadDemoSample();
    EXPECT_TRUE (regionIs (0, 1, 0, 0));
    EXPECT_EQ (p.getSampleName(), "demo-pluck.wav");
    EXPECT_EQ (p.getSamplePath(), "");
    // The displayed name and the sample's own name differ for the demo: only the first ends in
    // .wav.
    EXPECT_EQ (loaded (p)->name, "demo-pluck");

    moveRegion (p);
    // The values are read back instead of written as literals, because the trip through the
    // normalised range may round them and regionIs compares exactly.
    const float moved[] = { plain (p, "sampleStart"), plain (p, "sampleEnd"), plain (p, "fadeIn"), plain (p, "fadeOut") };
    p.clearSample();
    EXPECT_TRUE (regionIs (moved[0], moved[1], moved[2], moved[3]));
    EXPECT_EQ (loaded (p), nullptr);
    EXPECT_EQ (p.getSampleName(), "");
    EXPECT_EQ (p.getSamplePath(), "");

    ASSERT_TRUE (p.loadSampleFromMemory (wav (toneAudio (1, 44100.0)), "tone.wav"));
    EXPECT_TRUE (regionIs (0, 1, 0, 0));
}

TEST (SampleOperations, RegionResetIsReportedToTheHost)
{
    // Notes the index of each parameter change in order of arrival. Declared before the processor,
    // it also outlives it.
    struct Recorder final : juce::AudioProcessorListener
    {
        juce::Array<int> changed;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } recorder;

    TonvaleProcessor p (false);
    p.addListener (&recorder);
    p.loadDemoSample();
    // The listener is removed straight after the load, so the list holds only what loading
    // reported.
    p.removeListener (&recorder);

    juce::StringArray ids;
    for (int index : recorder.changed)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[index]))
            ids.add (withId->paramID);
    // The list is compared as a whole, so a missing, repeated or additional report fails, as does
    // a different order.
    EXPECT_EQ (ids, juce::StringArray ({ "sampleStart", "sampleEnd", "fadeIn", "fadeOut" }));
}

TEST (SampleOperations, RestoredStateReloadsItsSampleFileAndKeepsItsRegion)
{
    TempFolder temp;
    const auto file = temp.write ("kept.wav", wav (toneAudio (1, 44100.0)));

    juce::MemoryBlock state;
    {
        TonvaleProcessor original (false);
        ASSERT_TRUE (original.loadSampleFromFile (file));
        // This has to follow the load, which would otherwise reset the region to its defaults
        // before the state is saved.
        moveRegion (original);
        setPlain (original, "volume", 0.3f);
        original.getStateInformation (state);
    }

    // The same state with a fade beyond its range, as a damaged project might hold it.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    // 9000 lies above the top of the fade range. The second case below expects it to arrive as
    // 5000, the range's upper end.
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "fadeOut")
            param->setAttribute ("value", "9000");
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);

    const struct { const char* what; const juce::MemoryBlock& state; float region[4]; } cases[] = {
        { "as saved", state, { 0.2f, 0.7f, 120.0f, 300.0f } },
        { "fade out beyond its range", damaged, { 0.2f, 0.7f, 120.0f, 5000.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TonvaleProcessor restored (false);
        // Restoring loads the file, and a load by itself resets the region. The saved region must
        // therefore win in the end, and the counter checked below allows only one load.
        restored.setStateInformation (c.state.getData(), (int) c.state.getSize());
        ASSERT_NE (loaded (restored), nullptr);
        EXPECT_EQ (loaded (restored)->name, "kept.wav");
        EXPECT_EQ (restored.getSamplePath(), file.getFullPathName());
        EXPECT_EQ (restored.getSampleName(), "kept.wav");
        EXPECT_EQ (restored.sampleGeneration.load(), 1);
        EXPECT_FLOAT_EQ (plain (restored, "volume"), 0.3f);
        const char* ids[] = { "sampleStart", "sampleEnd", "fadeIn", "fadeOut" };
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (plain (restored, ids[i]), c.region[i], 1.0e-5f * std::max (1.0f, c.region[i])) << ids[i];
    }
}

TEST (SampleOperations, OnlyRegularFilesAreOpened)
{
    TempFolder temp;
    const auto tone = temp.write ("tone.wav", wav (toneAudio (1, 44100.0)));
    // Opening it blocked the message thread (or the host's) for ever.
    FifoWatch fifo (temp.folder.getChildFile ("fifo.wav"));
    ASSERT_TRUE (fifo.made);
    const auto folder = temp.folder.getChildFile ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());
    const auto device = temp.folder.getChildFile ("device.wav");
    // /dev/zero can be read without end, so a reader that followed the link would not reach the
    // end of the file. The link itself is named .wav to pass the check of the extension.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    const auto link = temp.folder.getChildFile ("link.wav");
    ASSERT_TRUE (tone.createSymbolicLink (link, true));

    // Links are judged by what they point to: the one to the device is refused and the one to the
    // tone loads.
    const struct { const char* what; juce::File file; bool loads; } cases[] = {
        { "a FIFO", fifo.file, false },
        { "a folder", folder, false },
        { "a link to a device", device, false },
        { "a link to a regular file", link, true },
        { "a regular file", tone, true },
    };
    // Both ways a path reaches the loader: a chosen or dropped file, and a restored state.
    for (const bool restored : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + (restored ? ", restored" : ", loaded"));
            TonvaleProcessor p (false);
            if (restored)
            {
                juce::MemoryBlock state;
                p.getStateInformation (state);
                auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
                // Only the path is replaced in the state of a fresh processor, so this route
                // differs from a direct load just in how the path arrives.
                xml->setAttribute ("samplePath", c.file.getFullPathName());
                state.reset();
                juce::AudioProcessor::copyXmlToBinary (*xml, state);
                p.setStateInformation (state.getData(), (int) state.getSize());
            }
            else
            {
                EXPECT_EQ (p.loadSampleFromFile (c.file), c.loads);
            }
            // setStateInformation returns nothing, so for the restored cases the counter and the
            // pending sample are the evidence of a load or a refusal.
            EXPECT_EQ (p.sampleGeneration.load(), c.loads ? 1 : 0);
            EXPECT_EQ (loaded (p) != nullptr, c.loads);
        }
    // Checked after both routes have run. A refused load alone would not show this, since the FIFO
    // could have been opened first and rejected afterwards.
    EXPECT_FALSE (fifo.opened.load());
}
