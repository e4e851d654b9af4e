#include "FifoWatch.h"
#include "SampleFixtures.h"

#include "sample/Mp3AudioFormat.h"

#include <climits>
#include <cstring>

using namespace fixtures;

namespace
{
juce::MemoryBlock slice (const juce::MemoryBlock& bytes, size_t from, size_t count)
{
    return juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + from, std::min (count, bytes.getSize() - from));
}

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
    out.writeInt (-1);
    out.write ("WAVE", 4);
    if (rf64)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (dataBytes + 36);
        out.writeInt64 (dataBytes);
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
    out.writeInt (rf64 ? -1 : (int) (juce::uint32) dataBytes);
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
    out.writeIntBigEndian (4 + 8 + 18 + 8 + 64);
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (channels);
    out.writeIntBigEndian (1024);
    out.writeShortBigEndian (bits);
    const unsigned char rate8k[10] = { 0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0 };
    out.write (rate8k, 10);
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
    out.writeInt (4 + 8 + 16 + 8 + 64);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    out.writeInt (8000);
    out.writeInt (8000 * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (4 * channels * 4);
    out.writeRepeatedByte (0, 64);
    return out.getMemoryBlock();
}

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

SampleDataPtr loaded (const TonvaleProcessor& p) { return p.engine.copyPendingSample(); }
} // namespace

TEST (SampleLoad, FormatsAreTriedInRegistrationOrder)
{
    TonvaleProcessor p (false);
    juce::StringArray names;
    for (int i = 0; i < p.formatManager.getNumKnownFormats(); ++i)
        names.add (p.formatManager.getKnownFormat (i)->getFormatName());
    EXPECT_EQ (names, juce::StringArray ({ "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file", "MP3 file", "Opus file" }));
    EXPECT_EQ (p.formatManager.getDefaultFormat()->getFormatName(), "WAV file");
}

TEST (SampleLoad, PlateauFileWithAndWithoutAutoTrim)
{
    TempFolder temp;
    const auto decoded = makeAudio (1, 100000, [] (int, int k) { return k >= 10000 && k < 60000 ? 0.5f : 0.0f; });
    const auto file = temp.write ("plateau.wav", wav (decoded, 44100.0, 16));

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
        EXPECT_FALSE (s->hasPitch);
        EXPECT_EQ (s->rootMidi, 60.0);
        EXPECT_EQ (s->confidence, 0.0f);
        EXPECT_EQ (s->name, "plateau.wav");
        for (int k : { 0, c.onset - 1, c.onset, c.length - 1 })
            EXPECT_EQ (s->audio.getSample (0, k), decoded.getSample (0, c.start + k)) << c.trim << " at " << k;
    }
}

TEST (SampleLoad, SineBetweenSilencesFromAFile)
{
    TempFolder temp;
    const auto audio = makeAudio (1, 4410 + 44100 + 4410, [] (int, int k) {
        const int t = k - 4410;
        return t < 0 || t >= 44100 ? 0.0f : 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t / 44100.0);
    });
    TonvaleProcessor p (false);
    ASSERT_TRUE (p.loadSampleFromFile (temp.write ("a440.wav", wav (audio))));
    const auto s = loaded (p);
    EXPECT_EQ (s->onset, 88);
    EXPECT_EQ (s->removedSamples, 7852);
    EXPECT_TRUE (s->hasPitch);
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
            setPlain (p, "autoTrim", 0.0f);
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
                EXPECT_NEAR (s->audio.getMagnitude (0, 0, s->audio.getNumSamples())
                                 / s->audio.getMagnitude (1, 0, s->audio.getNumSamples()), 2.0f, 0.2f)
                    << f.what;
            }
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
    EXPECT_FALSE (p.loadSampleFromFile (temp.write ("tone.txt", bytes)));
    EXPECT_FALSE (p.loadSampleFromFile (temp.write ("tone.m4a", bytes)));
    EXPECT_FALSE (p.loadSampleFromFile (temp.write ("tone", bytes)));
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
    temp.folder.getChildFile ("folder.wav").createDirectory();

    TonvaleProcessor p (true);
    p.loadDemoSample();
    moveRegion (p);
    const auto before = SampleState::of (p);
    ASSERT_NE (before.sample, nullptr);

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
    const auto need = peakLoadBytes ((int) (0.5 * 44100.0), 2);
    TonvaleProcessor p (false);

    p.sampleMemoryBudget = need - 1;
    EXPECT_FALSE (p.loadSampleFromMemory (bytes, "big.wav"));
    EXPECT_EQ (p.sampleGeneration.load(), 0);
    EXPECT_EQ (loaded (p), nullptr);

    p.sampleMemoryBudget = need;
    EXPECT_TRUE (p.loadSampleFromMemory (bytes, "big.wav"));

    // The sample now held counts against the budget of the next load, as long as it lives.
    const auto live = p.engine.liveSampleBytes();
    EXPECT_EQ (live, (std::int64_t) loaded (p)->audio.getNumSamples() * 2 * (std::int64_t) sizeof (float));
    p.sampleMemoryBudget = need + live - 1;
    EXPECT_FALSE (p.loadSampleFromMemory (bytes, "second.wav"));
    EXPECT_EQ (p.getSampleName(), "big.wav");
    p.sampleMemoryBudget = need + live;
    EXPECT_TRUE (p.loadSampleFromMemory (bytes, "second.wav"));

    // Half of the machine's memory, and at least enough for a few minutes of stereo.
    EXPECT_GE (defaultSampleMemoryBudget(), peakLoadBytes (44100 * 60 * 10, 2));
}

TEST (SampleLoad, TruncatedFilesKeepWhatWasDecodedAndSilenceTheRest)
{
    for (const auto& f : toneInEveryFormat())
    {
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
        for (const int stride : { 97, 13 })
        {
            auto bytes = f.bytes;
            for (size_t i = bytes.getSize() / 3; i < bytes.getSize(); i += (size_t) stride)
                bytes[i] = (char) (bytes[i] ^ 0x5a);

            TonvaleProcessor p (false);
            p.loadDemoSample();
            const auto before = SampleState::of (p);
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
    const auto audio = makeAudio (4, 20000, [] (int ch, int k) { return (float) (ch + 1) * 0.2f * (float) std::sin (k * 0.03); });
    TonvaleProcessor p (false);
    setPlain (p, "autoTrim", 0.0f);
    ASSERT_TRUE (p.loadSampleFromMemory (wav (audio), "quad.wav"));
    const auto s = loaded (p);
    ASSERT_EQ (s->audio.getNumChannels(), 2);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (s->audio.getReadPointer (ch), audio.getReadPointer (ch), sizeof (float) * 20000)) << ch;
}

// Both deliverables drop non-finite decoded values; only the plug-in clamps the rest.
TEST (SampleLoad, NonFiniteDecodedValuesBecomeZeroAndOnlyThePlugInClamps)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = { nan, inf, -inf, 1.5f, -3.0f, 0.25f, -1.0f, 1.0f };
    const auto audio = makeAudio (1, 8, [&] (int, int k) { return values[k]; });
    const auto bytes = wav (audio);

    const struct { bool sanitise; float expected[8]; } cases[] = {
        { true, { 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.25f, -1.0f, 1.0f } },
        { false, { 0.0f, 0.0f, 0.0f, 1.5f, -3.0f, 0.25f, -1.0f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        TonvaleProcessor p (c.sanitise);
        setPlain (p, "autoTrim", 0.0f);
        ASSERT_TRUE (p.loadSampleFromMemory (bytes, "wild.wav"));
        const auto s = loaded (p);
        ASSERT_EQ (s->audio.getNumSamples(), 8);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (s->audio.getSample (0, k), c.expected[k]) << c.sanitise << " at " << k;
    }
}

// One NaN in a standalone sample used to stay in the reverb and the delay lines for
// good: every later block was NaN, after loading a clean sample and after a clear.
TEST (SampleLoad, ANaNInTheSampleNeverReachesTheStandaloneOutput)
{
    const auto withNaN = makeAudio (1, 22050, [] (int, int k) {
        return k == 3000 ? std::numeric_limits<float>::quiet_NaN() : 0.5f * (float) std::sin (k * 0.06);
    });
    const auto clean = makeAudio (1, 22050, [] (int, int k) { return 0.5f * (float) std::sin (k * 0.045); });
    constexpr int blockSize = 512, blocks = 90, cleanAt = 30, clearAt = 70;

    // The NaN sample's note, then the clean sample loaded (and played when asked), then
    // a clear; gives the left channel of every block, all of it checked finite.
    const auto run = [&] (bool playClean)
    {
        TonvaleProcessor p (false);
        setPlain (p, "autoTrim", 0.0f);
        setPlain (p, "adsrOn", 0.0f);
        setPlain (p, "revOn", 1.0f);
        setPlain (p, "dlyOn", 1.0f);
        p.prepareToPlay (44100.0, blockSize);
        EXPECT_TRUE (p.loadSampleFromMemory (wav (withNaN), "nan.wav"));

        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < blocks; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            if (block == cleanAt)
            {
                EXPECT_TRUE (p.loadSampleFromMemory (wav (clean), "clean.wav"));
                if (playClean)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            }
            if (block == clearAt)
                p.clearSample();
            p.processBlock (buffer, midi);
            int nonFinite = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
            EXPECT_EQ (nonFinite, 0) << "block " << block << (playClean ? ", clean played" : "");
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return left;
    };
    const auto played = run (true), notPlayed = run (false);
    ASSERT_EQ (played.size(), notPlayed.size());

    double first = 0.0, cleanNote = 0.0;
    for (size_t i = 0; i < (size_t) (cleanAt * blockSize); ++i)
        first += (double) played[i] * played[i];
    // What the clean note adds over the same run without it: the two differ in nothing
    // else, so the tails of the first note cancel.
    for (size_t i = (size_t) (cleanAt * blockSize); i < (size_t) (clearAt * blockSize); ++i)
        cleanNote += ((double) played[i] - notPlayed[i]) * ((double) played[i] - notPlayed[i]);
    EXPECT_GT (first, 1.0) << "the sample with the NaN played";
    EXPECT_GT (cleanNote, 1.0) << "the clean sample played after it";
}

namespace
{
struct NonAudio
{
    const char* what;
    juce::MemoryBlock bytes;
};

// A PNG image of noise, as JUCE writes it.
juce::MemoryBlock pngBytes()
{
    juce::Image image (juce::Image::RGB, 64, 48, true);
    juce::Random random (17);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha (1.0f));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A two-page PDF document with one compressed stream of noise, as documents carry.
juce::MemoryBlock pdfBytes()
{
    juce::MemoryOutputStream out;
    const auto text = [&out] (const char* t) { out.write (t, std::strlen (t)); };
    text ("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
    text ("2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> endobj\n");
    text ("3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R >> endobj\n");
    text ("4 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> endobj\n");
    text ("5 0 obj << /Length 8192 /Filter /FlateDecode >> stream\n");
    out.write (randomBytes (23, 8192).getData(), 8192);
    text ("\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    return out.getMemoryBlock();
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// The fuzzer's seeds that are no audio: an executable, a shared library and random
// bytes, each of which JUCE's MP3 reader decoded as noise.
juce::MemoryBlock fuzzSeed (const char* name)
{
    return fileBytes (juce::File (TONVALE_FIXTURES_DIR).getSiblingFile ("fuzz").getChildFile ("corpus").getChildFile (name));
}

std::vector<NonAudio> nonAudioInputs()
{
    std::vector<NonAudio> inputs;
    for (const auto& [seed, size] : { std::pair { 1, 4096 }, std::pair { 2, 9000 }, std::pair { 3, 37000 },
                                      std::pair { 4, 65536 }, std::pair { 5, 120000 }, std::pair { 6, 200000 } })
        inputs.push_back ({ "random bytes", randomBytes (seed, (size_t) size) });
    inputs.push_back ({ "an executable", fuzzSeed ("program.elf") });
    inputs.push_back ({ "a shared library", fuzzSeed ("library.so") });
    inputs.push_back ({ "the random-bytes seed", fuzzSeed ("random-bytes.bin") });
    inputs.push_back ({ "a PNG image", pngBytes() });
    inputs.push_back ({ "a PDF document", pdfBytes() });
    return inputs;
}
} // namespace

// Content that is no audio, dropped as content or opened by a name that a format
// claims, is refused and changes nothing.
TEST (SampleLoad, ContentThatIsNoAudioIsRefused)
{
    TempFolder temp;
    for (const bool sanitise : { true, false })
    {
        TonvaleProcessor p (sanitise);
        p.loadDemoSample();
        const auto before = SampleState::of (p);
        for (const auto& input : nonAudioInputs())
        {
            ASSERT_GT (input.bytes.getSize(), 1000u) << input.what;
            SCOPED_TRACE (testing::Message() << input.what << ", " << input.bytes.getSize() << " bytes, plug-in " << sanitise);
            EXPECT_FALSE (p.loadSampleFromMemory (input.bytes, "dropped.wav"));
            for (const char* name : { "x.mp3", "x.wav", "x.flac", "x.ogg", "x.aiff" })
                EXPECT_FALSE (p.loadSampleFromFile (temp.write (name, input.bytes))) << name;
            EXPECT_TRUE (SampleState::of (p) == before);
        }
    }
}

namespace
{
// The MP3 fixture's frames: where each begins, after the tags.
std::vector<size_t> mp3FrameStarts (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    size_t pos = 0;
    if (bytes.getSize() > 10 && std::memcmp (b, "ID3", 3) == 0)
        pos = 10 + (size_t) ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
    std::vector<size_t> starts;
    while (pos + 4 <= bytes.getSize())
    {
        const int length = mp3FrameLength ((std::uint32_t) ((b[pos] << 24) | (b[pos + 1] << 16) | (b[pos + 2] << 8) | b[pos + 3]));
        if (length == 0)
            break;
        starts.push_back (pos);
        pos += (size_t) length;
    }
    return starts;
}

juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;
    for (const auto& part : parts)
        all.append (part.getData(), part.getSize());
    return all;
}

juce::MemoryBlock id3Tag (int bodyBytes)
{
    juce::MemoryOutputStream out;
    out.write ("ID3\x04\x00\x00", 6);
    for (const int shift : { 21, 14, 7, 0 })
        out.writeByte ((char) ((bodyBytes >> shift) & 0x7f));
    out.writeRepeatedByte (0, (size_t) bodyBytes);
    return out.getMemoryBlock();
}
} // namespace

// An MP3 stream must begin, after its tags, with frames one after the other; JUCE's
// reader hunted for a frame header anywhere and decoded whatever it found.
TEST (SampleLoad, Mp3StreamsMustBeginWithConsecutiveFrames)
{
    const auto mp3 = fixtureBytes ("tone-440-mono-44k.mp3");
    const auto frames = mp3FrameStarts (mp3);
    ASSERT_GT (frames.size(), 10u);
    // The frames after the encoder's information frame: a plain stream of sound frames.
    const size_t audioStart = frames[1];
    const auto audio = slice (mp3, audioStart, mp3.getSize());
    const auto firstFrames = [&] (size_t n) { return slice (mp3, audioStart, frames[1 + n] - audioStart); };
    auto damagedThirdHeader = audio;
    damagedThirdHeader[frames[3] - audioStart + 1] = 0; // no sync there any more

    const struct { const char* what; juce::MemoryBlock bytes; bool loads; } cases[] = {
        { "the fixture", mp3, true },
        { "its frames without the tag", audio, true },
        { "behind a tag of 3,000 bytes", joined ({ id3Tag (3000), audio }), true },
        { "behind two tags", joined ({ id3Tag (20), id3Tag (200), audio }), true },
        { "just two frames", firstFrames (2), true },
        { "two frames and an ID3v1 tag", joined ({ firstFrames (2), juce::MemoryBlock ("TAG", 3), juce::MemoryBlock (125, true) }), true },
        { "cut inside the second frame", slice (audio, 0, frames[2] - audioStart + 30), true },
        { "one garbage byte before the first frame", joined ({ juce::MemoryBlock (1, true), audio }), false },
        { "garbage between the tag and the frames", joined ({ id3Tag (20), randomBytes (3, 700), audio }), false },
        { "random bytes, then the frames", joined ({ randomBytes (4, 4000), audio }), false },
        { "the third header damaged", damagedThirdHeader, false },
        { "one frame and garbage", joined ({ firstFrames (1), randomBytes (5, 500) }), false },
        { "a tag and nothing else", id3Tag (100), false },
    };
    for (const auto& c : cases)
    {
        TonvaleProcessor p (true);
        EXPECT_EQ (p.loadSampleFromMemory (c.bytes, "dropped.mp3"), c.loads) << c.what;
        TempFolder temp;
        TonvaleProcessor byName (true);
        EXPECT_EQ (byName.loadSampleFromFile (temp.write ("song.mp3", c.bytes)), c.loads) << c.what;
    }
}

TEST (SampleLoad, Mp3FrameLengths)
{
    const struct { std::uint32_t header; int length; } cases[] = {
        { 0xfffb9064, 417 },  // MPEG-1, 128 kbit/s, 44.1 kHz, no padding
        { 0xfffb9264, 418 },  // the same with padding
        { 0xfffbe000, 1044 }, // MPEG-1, 320 kbit/s, 44.1 kHz
        { 0xfff38000, 208 },  // MPEG-2, 64 kbit/s, 22.05 kHz
        { 0xffe31800, 72 },   // MPEG-2.5, 8 kbit/s, 8 kHz
        { 0xfffd9064, 0 },    // Layer II
        { 0xffff9064, 0 },    // Layer I
        { 0xfff99064, 0 },    // Layer "0", reserved
        { 0xffeb9064, 0 },    // MPEG version reserved
        { 0xfffb0064, 0 },    // free-format bit rate
        { 0xfffbf064, 0 },    // bit rate index 15
        { 0xfffb9c64, 0 },    // sample rate reserved
        { 0xfffb9066, 0 },    // emphasis reserved
        { 0x7ffb9064, 0 },    // no sync
    };
    for (const auto& c : cases)
        EXPECT_EQ (mp3FrameLength (c.header), c.length) << std::hex << c.header;
}

TEST (SampleOperations, GenerationCountsEveryChangeAndNoFailure)
{
    TempFolder temp;
    const auto bytes = wav (toneAudio (1, 44100.0));
    const auto file = temp.write ("tone.wav", bytes);
    TonvaleProcessor p (false);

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
    const auto regionIs = [&p] (float a, float b, float c, float d) {
        return plain (p, "sampleStart") == a && plain (p, "sampleEnd") == b && plain (p, "fadeIn") == c
               && plain (p, "fadeOut") == d;
    };

    moveRegion (p);
    p.loadDemoSample();
    EXPECT_TRUE (regionIs (0, 1, 0, 0));
    EXPECT_EQ (p.getSampleName(), "demo-pluck.wav");
    EXPECT_EQ (p.getSamplePath(), "");
    EXPECT_EQ (loaded (p)->name, "demo-pluck");

    moveRegion (p);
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
    struct Recorder final : juce::AudioProcessorListener
    {
        juce::Array<int> changed;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } recorder;

    TonvaleProcessor p (false);
    p.addListener (&recorder);
    p.loadDemoSample();
    p.removeListener (&recorder);

    juce::StringArray ids;
    for (int index : recorder.changed)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[index]))
            ids.add (withId->paramID);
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
        moveRegion (original);
        setPlain (original, "volume", 0.3f);
        original.getStateInformation (state);
    }

    // The same state with a fade beyond its range, as a damaged project might hold it.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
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
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    const auto link = temp.folder.getChildFile ("link.wav");
    ASSERT_TRUE (tone.createSymbolicLink (link, true));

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
                xml->setAttribute ("samplePath", c.file.getFullPathName());
                state.reset();
                juce::AudioProcessor::copyXmlToBinary (*xml, state);
                p.setStateInformation (state.getData(), (int) state.getSize());
            }
            else
            {
                EXPECT_EQ (p.loadSampleFromFile (c.file), c.loads);
            }
            EXPECT_EQ (p.sampleGeneration.load(), c.loads ? 1 : 0);
            EXPECT_EQ (loaded (p) != nullptr, c.loads);
        }
    EXPECT_FALSE (fifo.opened.load());
}

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // JUCE's Linux message loop
}

// The audio thread parks the sample it stops playing; the message thread frees it soon
// after, without waiting for another hand-over. Meanwhile every sample that lives
// counts against the memory budget.
TEST (SampleOperations, AReplacedSampleIsFreedOnTheMessageThreadSoonAfterItIsParked)
{
    TonvaleProcessor p (false);
    p.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    ASSERT_TRUE (p.loadSampleFromMemory (wav (toneAudio (2, 44100.0)), "first.wav"));
    p.processBlock (buffer, midi); // the audio thread takes the first sample
    std::weak_ptr<const SampleData> first = loaded (p);
    const auto firstBytes = p.engine.liveSampleBytes();

    ASSERT_TRUE (p.loadSampleFromMemory (wav (toneAudio (1, 44100.0)), "second.wav"));
    p.processBlock (buffer, midi); // ... and parks it for the second
    ASSERT_FALSE (first.expired());
    EXPECT_EQ (p.engine.liveSampleBytes(), firstBytes + (std::int64_t) loaded (p)->audio.getNumSamples() * 4);

    const auto start = juce::Time::getMillisecondCounter();
    while (! first.expired() && juce::Time::getMillisecondCounter() - start < 3000)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
    EXPECT_TRUE (first.expired()) << "the parked sample is still alive after 3 s";
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_EQ (p.engine.liveSampleBytes(), (std::int64_t) loaded (p)->audio.getNumSamples() * 4);
}
