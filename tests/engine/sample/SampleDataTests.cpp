/*
 * Tests how decoded audio becomes a sample record, and how a file reader is vetted before its
 * audio is decoded. Buffers built sample by sample go through makeSampleData, which trims silence,
 * marks onset and content end, and looks for a root note. A fake reader with freely chosen
 * properties goes through makeSampleDataFromReader and counts its reads, which shows that a
 * refusal comes before any audio is fetched. Audio without usable content has to come back whole,
 * with default markers.
 */
#include "SampleFixtures.h"

#include <climits>

using namespace fixtures;

namespace
{
// One second of a 440 Hz sine at amplitude 0.5 between 0.1 s of silence on either side.
juce::AudioBuffer<float> sineBetweenSilences()
{
    return makeAudio (1, 4410 + 44100 + 4410, [] (int, int k) {
        const int t = k - 4410;
        return t < 0 || t >= 44100 ? 0.0f : 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t / 44100.0);
    });
}

// A reader that claims whatever it is told and delivers silence.
struct ClaimingReader final : juce::AudioFormatReader
{
    // The base class gets no stream, as the samples are made up in readSamples. The properties are
    // plain members of the base class and can claim lengths that no real buffer could back.
    ClaimingReader (juce::int64 length, unsigned int channels, double rate, unsigned int bits)
        : juce::AudioFormatReader (nullptr, "claims")
    {
        lengthInSamples = length;
        numChannels = channels;
        sampleRate = rate;
        bitsPerSample = bits;
    }

    bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int num) override
    {
        ++reads;
        // The base class hands over integer buffers, with full scale at 2^31, so 2^30 stands for
        // 0.5. A destination may be null when the caller does not want that channel.
        for (int ch = 0; ch < numDest; ++ch)
            if (dest[ch] != nullptr)
                std::fill (dest[ch] + offset, dest[ch] + offset + num, 1 << 30); // 0.5 once converted
        return true;
    }

    int reads = 0;
};
} // namespace

TEST (MakeSampleData, SineBetweenSilencesGivesA440)
{
    const auto s = makeSampleData (sineBetweenSilences(), 44100.0, true);
    // The onset keeps a lead-in of 2 ms, which is 88.2 samples at 44.1 kHz and is cut to 88.
    EXPECT_EQ (s->onset, 88);
    EXPECT_EQ (s->removedSamples, 7852);
    EXPECT_TRUE (s->hasPitch);
    EXPECT_NEAR (s->rootMidi, 69.0, 0.001);
    EXPECT_FLOAT_EQ (s->confidence, 1.0f);
    expectConsistent (*s, 52920);
}

TEST (MakeSampleData, RecordsThatKeepEverythingAndFindNothing)
{
    // Each channel alone is loud, but their sum is zero at every sample, so analysis of the mix
    // finds nothing. The record must still keep both channels untrimmed.
    const auto antiPhase = makeAudio (2, 30000, [] (int ch, int k) {
        const float v = 0.5f * (float) std::sin (k * 0.05);
        return ch == 0 ? v : -v;
    });
    const auto nearSilent = makeAudio (1, 30000, [] (int, int k) { return k == 12345 ? 9.0e-6f : 0.0f; });
    const juce::AudioBuffer<float> noSamples (2, 0), noChannels (0, 100);

    const struct { const char* what; const juce::AudioBuffer<float>& decoded; } cases[] = {
        { "anti-phase stereo mixes to silence", antiPhase },
        { "peak under 1e-5", nearSilent },
        { "no samples", noSamples },
        { "no channels", noChannels },
    };
    for (const auto& c : cases)
    {
        const auto s = makeSampleData (c.decoded, 22050.0, true);
        // A buffer lacking either samples or channels has to give a record with 0 of both, even
        // where the input claims 100 samples in no channels.
        const bool empty = c.decoded.getNumSamples() == 0 || c.decoded.getNumChannels() == 0;
        EXPECT_EQ (s->audio.getNumChannels(), empty ? 0 : c.decoded.getNumChannels()) << c.what;
        EXPECT_EQ (s->audio.getNumSamples(), empty ? 0 : c.decoded.getNumSamples()) << c.what;
        for (int ch = 0; ch < s->audio.getNumChannels(); ++ch)
            EXPECT_EQ (0, std::memcmp (s->audio.getReadPointer (ch), c.decoded.getReadPointer (ch),
                                       sizeof (float) * (size_t) c.decoded.getNumSamples()))
                << c.what;
        EXPECT_EQ (s->sampleRate, 22050.0) << c.what;
        EXPECT_EQ (s->onset, 0) << c.what;
        EXPECT_EQ (s->contentEnd, 0) << c.what;
        EXPECT_EQ (s->removedSamples, 0) << c.what;
        EXPECT_FALSE (s->hasPitch) << c.what;
        EXPECT_EQ (s->rootMidi, 60.0) << c.what;
    }
}

TEST (MakeSampleData, TrimBoundsAtTheEdgesOfTheAudio)
{
    // A click in the very first and in the very last sample; a tone too short to analyse.
    const auto firstOnly = makeAudio (1, 1000, [] (int, int k) { return k == 0 ? 0.8f : 0.0f; });
    // The click is negative, so the onset has to be found by magnitude.
    const auto lastOnly = makeAudio (1, 1000, [] (int, int k) { return k == 999 ? -0.8f : 0.0f; });
    const auto shortTone = makeAudio (1, 40000, [] (int, int k) {
        return k >= 20000 && k < 20000 + 500 ? 0.5f * (float) std::sin (k * 0.06) : 0.0f;
    });

    // A value of -1 marks a field that is not checked. For the click at 0 the content ends after
    // 10 ms (441 samples) and another 441 are kept, so 1000 - 882 = 118 are removed. For the click
    // at 999 there is no audio left for a tail: 88 samples of lead-in and the click make 89.
    const struct { const char* what; const juce::AudioBuffer<float>& decoded; int length, onset, contentEnd, removed; } cases[] = {
        { "onset at 0: no lead-in to keep", firstOnly, 882, 0, 441, 118 },
        { "onset at the last sample", lastOnly, 88 + 1, 88, 89, 1000 - 89 },
        { "too short after trimming for a root", shortTone, -1, 88, -1, -1 },
    };
    for (const auto& c : cases)
    {
        const auto s = makeSampleData (c.decoded, 44100.0, true);
        if (c.length >= 0)
        {
            EXPECT_EQ (s->audio.getNumSamples(), c.length) << c.what;
        }
        EXPECT_EQ (s->onset, c.onset) << c.what;
        if (c.contentEnd >= 0)
        {
            EXPECT_EQ (s->contentEnd, c.contentEnd) << c.what;
        }
        if (c.removed >= 0)
        {
            EXPECT_EQ (s->removedSamples, c.removed) << c.what;
        }
        EXPECT_FALSE (s->hasPitch) << c.what;
        expectConsistent (*s, c.decoded.getNumSamples());
    }
}

TEST (MakeSampleDataFromReader, RefusesWhatCannotBeHeldWithoutReading)
{
    const auto oneSecondMono = peakLoadBytes (44100, 1);
    // NaN compares false with everything, so a test for rates at or below 0 would let it through,
    // and infinity is above 0; both need a check for finite values. At the accepted rate of 1e300,
    // 2 ms would be 2e297 samples, far more than an int holds, so times need limiting before they
    // become sample counts.
    const struct
    {
        const char* what;
        juce::int64 length;
        unsigned int channels;
        double rate;
        unsigned int bits;
        std::int64_t budget;
        bool ok;
    } cases[] = {
        { "more than 2^31 - 1 frames", (juce::int64) INT_MAX + 1, 1, 44100.0, 16, INT64_MAX, false },
        { "4,294,967,295 frames", 4294967295LL, 2, 44100.0, 16, INT64_MAX, false },
        { "a negative length", -5, 1, 44100.0, 16, INT64_MAX, false },
        { "one byte over the budget", 44100, 1, 44100.0, 16, oneSecondMono - 1, false },
        { "exactly the budget", 44100, 1, 44100.0, 16, oneSecondMono, true },
        { "the budget counts two of four channels", 44100, 4, 44100.0, 16, peakLoadBytes (44100, 2), true },
        { "a sample rate of 0", 44100, 1, 0.0, 16, INT64_MAX, false },
        { "a NaN sample rate", 44100, 1, std::nan (""), 16, INT64_MAX, false },
        { "an infinite sample rate", 44100, 1, HUGE_VAL, 16, INT64_MAX, false },
        { "an enormous but finite rate still loads", 44100, 1, 1.0e300, 16, INT64_MAX, true },
        { "1,024 channels", 100, 1024, 44100.0, 32, INT64_MAX, true },
        { "1,025 channels", 100, 1025, 44100.0, 8, INT64_MAX, false },
        { "4 bits per sample", 100, 1, 44100.0, 4, INT64_MAX, false },
        { "8 bits per sample", 100, 1, 44100.0, 8, INT64_MAX, true },
        { "64 bits per sample", 100, 2, 44100.0, 64, INT64_MAX, false },
    };
    for (const auto& c : cases)
    {
        ClaimingReader reader (c.length, c.channels, c.rate, c.bits);
        const auto s = makeSampleDataFromReader (reader, true, "claimed.wav", false, c.budget);
        EXPECT_EQ (s != nullptr, c.ok) << c.what;
        if (! c.ok)
        {
            EXPECT_EQ (reader.reads, 0) << c.what;
        }
        else
        {
            EXPECT_EQ (s->name, "claimed.wav") << c.what;
            EXPECT_EQ (s->audio.getNumChannels(), (int) std::min (2u, c.channels)) << c.what;
            // The reader delivers 0.5 from its first sample on, so trimming has no silence to cut
            // and sample 0 stays in place.
            EXPECT_FLOAT_EQ (s->audio.getSample (0, 0), 0.5f) << c.what;
        }
    }
    // Two channels cost five floats per frame, 20 bytes. With INT_MAX frames that is about 43 GB,
    // so the product has to be formed in 64 bits.
    EXPECT_EQ (peakLoadBytes (1000, 2), 1000 * 5 * 4);
    EXPECT_EQ (peakLoadBytes (INT_MAX, 2), (std::int64_t) INT_MAX * 20);
}
