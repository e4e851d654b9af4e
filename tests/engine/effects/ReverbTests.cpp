#include "effects/NetworkReverb.h"
#include "EffectTestSignals.h"
#include "ReverbReference.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace effecttest;

namespace
{
constexpr int blockSize = 512;

// The parameters' defaults with the reverb switched on.
ReverbSettings switchedOn()
{
    ReverbSettings r;
    r.on = true;
    return r;
}

Stereo reverberated (NetworkReverb& reverb, Stereo s, const ReverbSettings& r)
{
    for (int start = 0; start < s.size(); start += blockSize)
        reverb.process (s.left.data() + start, s.right.data() + start, std::min (blockSize, s.size() - start), r);
    return s;
}

NetworkReverb prepared (double rate)
{
    NetworkReverb reverb;
    reverb.prepare (rate, blockSize);
    return reverb;
}

Stereo impulseAfter (int silence, int n)
{
    Stereo s (silence + n);
    s.left[(size_t) silence] = s.right[(size_t) silence] = 1.0f;
    return s;
}

// Least-squares slope, in dB per second, of the energy of x in 10 ms windows between
// `from` and `to` seconds.
double decaySlope (const std::vector<float>& x, double rate, double from, double to)
{
    const int window = (int) (0.01 * rate);
    double st = 0, sd = 0, stt = 0, std_ = 0;
    int n = 0;
    for (int start = (int) (from * rate); start + window <= (int) (to * rate); start += window)
    {
        double e = 0.0;
        for (int i = start; i < start + window; ++i)
            e += (double) x[(size_t) i] * x[(size_t) i];
        const double t = (start + window / 2) / rate;
        const double db = 10.0 * std::log10 (e / window);
        st += t; sd += db; stt += t * t; std_ += t * db; ++n;
    }
    return (n * std_ - st * sd) / (n * stt - st * st);
}
} // namespace

TEST (Reverb, OffLeavesTheSignalExactlyAsItWas)
{
    const auto input = noise (8 * blockSize);
    for (const float room : { 0.0f, 0.4f, 1.0f })
    {
        auto reverb = prepared (44100.0);
        auto r = switchedOn();
        r.on = false;
        r.room = room;
        r.amount = 1.0f;
        r.lowCut = 800.0f;
        EXPECT_TRUE (reverberated (reverb, input, r) == input) << "room " << room;
    }
}

TEST (Reverb, BuffersAreSizedForTheRate)
{
    const auto r44 = prepared (44100.0);
    const int lineLengths[] = { 2439, 3120, 3570, 4371, 5019, 5696, 6390, 7149 };
    for (int k = 0; k < NetworkReverb::numLines; ++k)
        EXPECT_EQ (r44.lineBufferLength (k), lineLengths[k]) << "line " << k;
    const int allpassLengths[2][4] = { { 143, 108, 380, 278 }, { 161, 121, 429, 314 } };
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ (r44.allpassLength (c, j), allpassLengths[c][j]) << c << "/" << j;
    EXPECT_EQ (r44.preDelayLength(), 3536);

    const auto r48 = prepared (48000.0);
    const float base[] = { 1031, 1327, 1523, 1871, 2153, 2447, 2749, 3079 };
    EXPECT_NEAR (r48.nominalLength (0), 1122.18f, 0.01f);
    for (int k = 0; k < NetworkReverb::numLines; ++k)
    {
        EXPECT_NEAR (r48.nominalLength (k), base[k] * 48000.0 / 44100.0, 1e-3) << "line " << k;
        EXPECT_EQ (r48.currentLength (k), r48.nominalLength (k));
    }
}

// At size 0.2 the lines keep their nominal lengths; the earliest tail is the 529-sample
// pre-delay plus line 0 (1031 samples, less up to 1.6 of modulation).
TEST (Reverb, AnImpulseGivesTheDryFirstSampleAndNoEarlyTail)
{
    auto reverb = prepared (44100.0);
    auto r = switchedOn();
    r.room = 0.2f;
    r.amount = 1.0f;
    const auto out = reverberated (reverb, impulseAfter (0, 4096), r);

    EXPECT_FLOAT_EQ (out.left[0], std::cos (0.002f * 1.5707964f * 0.55f));
    EXPECT_FLOAT_EQ (out.right[0], out.left[0]);
    const int quietUntil = 529 + 1031 - 3;
    for (int i = 1; i < quietUntil; ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], 0.0f) << i;
        ASSERT_EQ (out.right[(size_t) i], 0.0f) << i;
    }
    float peak = 0.0f;
    for (int i = quietUntil; i < quietUntil + 40; ++i)
        peak = std::max (peak, std::abs (out.left[(size_t) i]));
    EXPECT_GT (peak, 1e-3f);
}

// Antiphase channels sum to nothing, so the network stays silent and the output is the
// dry gain alone; the network does not depend on the amount, so the tails of two amounts
// differ by the ratio of their wet gains.
TEST (Reverb, DryAndWetGainsFollowTheAmount)
{
    struct Case { float amount, dry, wet; };
    const Case cases[] = { { 1.0f, 0.6494f, 1.1406f }, { 0.35f, 0.9546f, 0.4467f } };

    const int settle = 20000;
    Stereo antiphase (settle + 100);
    for (int i = 0; i < antiphase.size(); ++i)
    {
        antiphase.left[(size_t) i] = 0.5f;
        antiphase.right[(size_t) i] = -0.5f;
    }
    const auto tailInput = impulseAfter (0, 6000);
    std::vector<Stereo> tails;
    for (const auto& c : cases)
    {
        auto reverb = prepared (44100.0);
        auto r = switchedOn();
        r.amount = c.amount;
        const auto out = reverberated (reverb, antiphase, r);
        EXPECT_NEAR (out.left.back() / 0.5f, c.dry, 1e-4f) << c.amount;
        EXPECT_NEAR (out.right.back() / -0.5f, c.dry, 1e-4f) << c.amount;

        auto fresh = prepared (44100.0);
        reverberated (fresh, Stereo (settle), r); // let the wet amount settle
        tails.push_back (reverberated (fresh, tailInput, r));
    }
    double ratioSum = 0.0;
    int count = 0;
    for (int i = 2000; i < 6000; ++i)
        if (std::abs (tails[1].left[(size_t) i]) > 1e-4f)
        {
            ratioSum += tails[0].left[(size_t) i] / tails[1].left[(size_t) i];
            ++count;
        }
    ASSERT_GT (count, 1000);
    EXPECT_NEAR (ratioSum / count, cases[0].wet / cases[1].wet, 2e-3);
}

// The tail of a low burst (where the damping takes almost nothing) falls by 60 dB in the
// decay time that the size gives.
TEST (Reverb, TheSizeSetsTheDecayTime)
{
    struct Case { float room; double t60; };
    const Case cases[] = { { 0.0f, 0.5 }, { 0.4f, 1.508 }, { 1.0f, 5.0 } };
    const double rate = 44100.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.room);
        auto reverb = prepared (rate);
        auto r = switchedOn();
        r.room = c.room;
        r.amount = 1.0f;
        reverberated (reverb, Stereo ((int) (3.0 * rate)), r); // lengths glide to the size

        const int burst = (int) (0.1 * rate);
        Stereo input ((int) (burst + c.t60 * 0.8 * rate));
        for (int i = 0; i < burst; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / burst);
            input.left[(size_t) i] = input.right[(size_t) i] = (float) (hann * std::sin (2.0 * M_PI * 120.0 * i / rate));
        }
        const auto out = reverberated (reverb, input, r);
        const double from = 0.1 + 0.1 * c.t60, to = 0.1 + 0.7 * c.t60;
        const double slope = (decaySlope (out.left, rate, from, to) + decaySlope (out.right, rate, from, to)) / 2.0;
        EXPECT_NEAR (-60.0 / slope, c.t60, 0.05 * c.t60);
    }
}

TEST (Reverb, CutFrequenciesAreClamped)
{
    // `inside` is a value just inside the range, which must sound different from the limit.
    struct Case { const char* name; double rate; float lowCut, highCut, limitLowCut, limitHighCut, inside; };
    const Case cases[] = {
        { "low cut below 20 Hz", 44100.0, 5.0f, 20000.0f, 20.0f, 20000.0f, 25.0f },
        { "low cut above 1000 Hz", 44100.0, 5000.0f, 20000.0f, 1000.0f, 20000.0f, 800.0f },
        { "high cut below 1000 Hz", 44100.0, 20.0f, 300.0f, 20.0f, 1000.0f, 1250.0f },
        { "high cut above 0.45 x 22.05 kHz", 22050.0, 20.0f, 20000.0f, 20.0f, 9922.5f, 8000.0f },
    };
    const auto input = noise (8000, 0.5f, 11);
    for (const auto& c : cases)
    {
        auto r = switchedOn(), limit = switchedOn();
        r.amount = limit.amount = 1.0f;
        r.lowCut = c.lowCut;
        r.highCut = c.highCut;
        limit.lowCut = c.limitLowCut;
        limit.highCut = c.limitHighCut;
        auto a = prepared (c.rate), b = prepared (c.rate), unclamped = prepared (c.rate);
        const auto out = reverberated (a, input, r);
        EXPECT_TRUE (out == reverberated (b, input, limit)) << c.name;

        // The limit itself must change the sound, or the comparison proves nothing.
        auto other = limit;
        (c.limitHighCut != 20000.0f ? other.highCut : other.lowCut) = c.inside;
        EXPECT_FALSE (out == reverberated (unclamped, input, other)) << c.name;
    }
}

// At size 1 the lines glide to 2.2 x nominal; the buffers hold that with modulation.
// A room value that is not a number acts as size 0, infinities as the nearest limit.
TEST (Reverb, ReadsStayInsideTheBuffersForAnyRoomValue)
{
    const auto input = noise (blockSize * 16, 0.5f, 13);
    {
        auto reverb = prepared (44100.0);
        auto r = switchedOn();
        r.room = 1.0f;
        reverberated (reverb, Stereo (44100 * 2), r);
        for (int k = 0; k < NetworkReverb::numLines; ++k)
        {
            EXPECT_NEAR (reverb.currentLength (k), 2.2f * reverb.nominalLength (k), 1.0f);
            EXPECT_LT (reverb.currentLength (k) + 1.6f + 1.0f, (float) reverb.lineBufferLength (k));
        }
    }

    struct Case { const char* name; float room, sameAs; };
    const Case cases[] = {
        { "NaN", NAN, 0.0f },
        { "+infinity", INFINITY, 1.0f },
        { "-infinity", -INFINITY, 0.0f },
        { "above 1", 7.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto a = prepared (44100.0), b = prepared (44100.0);
        auto r = switchedOn(), limit = switchedOn();
        r.room = c.room;
        limit.room = c.sameAs;
        const auto out = reverberated (a, input, r);
        EXPECT_TRUE (out == reverberated (b, input, limit)) << c.name;
        for (int k = 0; k < NetworkReverb::numLines; ++k)
            EXPECT_TRUE (std::isfinite (a.currentLength (k))) << c.name;
    }
}

// The network's vector kernels round the sines, decay gains and interpolations
// differently in the last bits from the scalar reference. A read position near 7000
// samples is itself rounded to about 5e-4 of a sample, so a last-bit change in a sine
// now and then moves a read by that much; on full-scale white noise (the steepest input)
// these add up through the feedback to a few 1e-4 at most (about -70 dB), on impulses
// to about 1e-5.
constexpr float referenceTolerance = 1e-3f;
constexpr float impulseTolerance = 1e-4f;

// The settings of block b in a schedule that glides the lengths, changes the size,
// switches the reverb off and on, changes the amount and the low cut, and ends in a tail.
ReverbSettings changingSettings (int b)
{
    auto r = switchedOn();
    r.room = b < 150 ? 0.4f : (b < 250 ? 0.9f : 0.1f);
    r.on = b < 200 || b >= 260;
    r.amount = b < 320 ? 0.35f : 1.0f;
    r.lowCut = b < 100 ? 20.0f : 150.0f;
    return r;
}

// The largest difference, over both channels, between the network and the scalar
// reference processing the same input block by block with the settings of `schedule`.
template <typename Schedule>
float largestDifferenceFromReference (const Stereo& input, double rate, Schedule&& schedule)
{
    auto reverb = prepared (rate);
    ReverbReference reference (rate);
    auto out = input, expected = input;
    for (int start = 0, b = 0; start < input.size(); start += blockSize, ++b)
    {
        const int n = std::min (blockSize, input.size() - start);
        const auto r = schedule (b);
        reverb.process (out.left.data() + start, out.right.data() + start, n, r);
        reference.process (expected.left.data() + start, expected.right.data() + start, n, r);
    }
    float largest = 0.0f;
    for (size_t i = 0; i < (size_t) input.size(); ++i)
        largest = std::max ({ largest, std::abs (out.left[i] - expected.left[i]), std::abs (out.right[i] - expected.right[i]) });
    return largest;
}

// process reuses a decay gain or mix gain while its inputs are unchanged; a stale gain
// would take the output away from the reference, which recomputes everything on every
// sample, through glides, size changes, switching and amount changes.
TEST (Reverb, ReusingUnchangedGainsStaysWithTheReference)
{
    const int blocks = 400;
    auto signal = noise (blockSize * blocks, 0.4f, 17);
    for (int i = 380 * blockSize; i < signal.size(); ++i)
        signal.left[(size_t) i] = signal.right[(size_t) i] = 0.0f; // a tail into silence
    const float difference = largestDifferenceFromReference (signal, 48000.0, changingSettings);
    std::printf ("largest difference from the reference through changing settings: %g\n", (double) difference);
    EXPECT_LE (difference, referenceTolerance);
}

// Four seconds of full-scale input, noise and impulses.
TEST (Reverb, FullScaleInputStaysWithTheReference)
{
    const double rate = 48000.0;
    const int length = (int) (4.0 * rate);
    Stereo impulses (length);
    for (int i = 0; i < length; i += (int) (0.7 * rate))
    {
        impulses.left[(size_t) i] = 1.0f;
        impulses.right[(size_t) (i + 100)] = -1.0f;
    }
    struct Case { const char* name; Stereo input; float room, amount, tolerance; };
    const Case cases[] = {
        { "full-scale noise, size 0.4", noise (length, 1.0f, 5), 0.4f, 1.0f, referenceTolerance },
        { "full-scale noise, size 1", noise (length, 1.0f, 6), 1.0f, 1.0f, referenceTolerance },
        { "impulses, size 1", impulses, 1.0f, 1.0f, impulseTolerance },
        { "impulses, size 0", impulses, 0.0f, 0.35f, impulseTolerance },
    };
    for (const auto& c : cases)
    {
        auto r = switchedOn();
        r.room = c.room;
        r.amount = c.amount;
        const float difference = largestDifferenceFromReference (c.input, rate, [&] (int) { return r; });
        std::printf ("largest difference from the reference, %s: %g\n", c.name, (double) difference);
        EXPECT_LE (difference, c.tolerance) << c.name;
    }
}

// Every instruction-set path that this CPU runs, forced in turn, stays with the reference.
TEST (Reverb, EveryInstructionSetPathStaysWithTheReference)
{
    const auto input = noise (blockSize * 200, 1.0f, 23);
    const auto supported = hwy::SupportedAndGeneratedTargets();
    std::string ran, skipped;
    for (const std::int64_t target : { (std::int64_t) HWY_SCALAR, (std::int64_t) HWY_EMU128, (std::int64_t) HWY_SSSE3, (std::int64_t) HWY_SSE4,
                                       (std::int64_t) HWY_AVX2, (std::int64_t) HWY_AVX3, (std::int64_t) HWY_AVX3_DL })
    {
        if (std::find (supported.begin(), supported.end(), target) == supported.end())
        {
            skipped += std::string (" ") + hwy::TargetName (target);
            continue;
        }
        hwy::SetSupportedTargetsForTest (target);
        SCOPED_TRACE (hwy::TargetName (target));
        EXPECT_STREQ (ReverbKernel::selectedName(), hwy::TargetName (target));
        const float difference = largestDifferenceFromReference (input, 48000.0, changingSettings);
        EXPECT_LE (difference, referenceTolerance);
        ran += std::string (" ") + hwy::TargetName (target) + " (" + std::to_string (difference) + ")";
    }
    hwy::SetSupportedTargetsForTest (0);
    std::printf ("reverb paths checked:%s; not built or not on this CPU:%s\n", ran.c_str(), skipped.empty() ? " none" : skipped.c_str());
    EXPECT_FALSE (ran.empty());
}

// The network carries its modulation segment, its gains' series and its deferred line
// writes from call to call: a signal taken in calls of any lengths, through a glide,
// gives the output of the same signal taken in whole blocks, bit for bit.
TEST (Reverb, CallsOfAnyLengthContinueOneAnother)
{
    const int length = 48000;
    const int change = 16 * blockSize; // the size changes here, and the lengths glide
    const auto input = noise (length, 1.0f, 31);
    const auto settingsAt = [&] (int start) {
        auto r = switchedOn();
        r.room = start < change ? 0.2f : 0.9f;
        return r;
    };
    const auto render = [&] (const std::vector<int>& pattern) {
        auto reverb = prepared (48000.0);
        auto s = input;
        for (int start = 0, k = 0; start < length; ++k)
        {
            int n = std::min (pattern[(size_t) k % pattern.size()], length - start);
            if (start < change)
                n = std::min (n, change - start);
            reverb.process (s.left.data() + start, s.right.data() + start, n, settingsAt (start));
            start += n;
        }
        return s;
    };
    const auto whole = render ({ blockSize });
    for (const auto& pattern : std::vector<std::vector<int>> { { 1 }, { 15, 16, 17 }, { 7, 100, 511, 33 }, { 8, 24, 3 } })
        EXPECT_TRUE (render (pattern) == whole) << "calls of " << pattern[0] << " samples first";
}
