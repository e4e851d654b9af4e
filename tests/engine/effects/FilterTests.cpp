#include "effects/FilterSection.h"
#include "EffectTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace effecttest;

namespace
{
constexpr int blockSize = 512;

FilterSection prepared (double rate)
{
    FilterSection f;
    f.prepare (rate, blockSize);
    return f;
}

Stereo filtered (FilterSection& filter, Stereo s, FilterSettings settings, bool on = true)
{
    settings.on = on;
    for (int start = 0; start < s.size(); start += blockSize)
        filter.process (s.left.data() + start, s.right.data() + start, std::min (blockSize, s.size() - start), settings);
    return s;
}

// Gain in dB at `frequency`, measured on the settled response to a sine.
double responseDb (const FilterSettings& settings, double frequency, double rate = 48000.0)
{
    auto filter = prepared (rate);
    const int settle = 16384, measure = 3840; // whole periods of every frequency used
    const auto out = filtered (filter, sine (settle + measure, frequency, rate, 0.5f), settings);
    return decibels (amplitudeAt (out.left, frequency, rate, settle, measure) / 0.5);
}
} // namespace

// At their neutral settings (and whenever the section is off) every band is skipped.
TEST (Filter, NeutralOrOffLeavesTheSignalExactlyAsItWas)
{
    const auto input = noise (4096);
    FilterSettings strong;
    strong.fltHp = 500.0f;
    strong.fltLp = 2000.0f;
    strong.fltHpS = 2;
    strong.fltMG = 12.0f;

    auto neutral = prepared (44100.0), off = prepared (44100.0);
    EXPECT_TRUE (filtered (neutral, input, FilterSettings {}) == input);
    EXPECT_TRUE (filtered (off, input, strong, false) == input);
}

TEST (Filter, BandsSwitchOnJustPastTheirNeutralZone)
{
    struct Case { const char* name; float hp, lp, gain; bool active; };
    const Case cases[] = {
        { "low cut 22 Hz", 22.0f, 20000.0f, 0.0f, false },
        { "low cut 22.5 Hz", 22.5f, 20000.0f, 0.0f, true },
        { "high cut 19000 Hz", 20.0f, 19000.0f, 0.0f, false },
        { "high cut 18999 Hz", 20.0f, 18999.0f, 0.0f, true },
        { "mid +0.05 dB", 20.0f, 20000.0f, 0.05f, false },
        { "mid -0.05 dB", 20.0f, 20000.0f, -0.05f, false },
        { "mid +0.06 dB", 20.0f, 20000.0f, 0.06f, true },
        { "mid -0.06 dB", 20.0f, 20000.0f, -0.06f, true },
    };
    const auto input = noise (4096, 0.5f, 9);
    for (const auto& c : cases)
    {
        FilterSettings s;
        s.fltHp = c.hp;
        s.fltLp = c.lp;
        s.fltMG = c.gain;
        auto filter = prepared (44100.0);
        EXPECT_EQ (filtered (filter, input, s) == input, ! c.active) << c.name;
    }
}

// -3 dB at the cut-off, and the slope measured an octave apart inside the stop band, far
// enough out for the asymptote and above the single-precision noise floor.
TEST (Filter, CutsReachMinusThreeDecibelsAndTheirSlopes)
{
    struct Case { const char* name; bool lowCut; int slope; double cutoff, stopA, stopB, dbPerOctave; };
    const Case cases[] = {
        { "low cut 6 dB", true, 0, 2000.0, 125.0, 62.5, 6.0 },
        { "low cut 12 dB", true, 1, 2000.0, 250.0, 125.0, 12.0 },
        { "low cut 24 dB", true, 2, 2000.0, 500.0, 250.0, 24.0 },
        { "high cut 6 dB", false, 0, 100.0, 1600.0, 3200.0, 6.0 },
        { "high cut 12 dB", false, 1, 100.0, 800.0, 1600.0, 12.0 },
        { "high cut 24 dB", false, 2, 100.0, 400.0, 800.0, 24.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FilterSettings s;
        (c.lowCut ? s.fltHp : s.fltLp) = (float) c.cutoff;
        (c.lowCut ? s.fltHpS : s.fltLpS) = c.slope;
        EXPECT_NEAR (responseDb (s, c.cutoff), -3.01, 0.05);
        EXPECT_NEAR (responseDb (s, c.stopA) - responseDb (s, c.stopB), c.dbPerOctave, 0.25);
    }
}

TEST (Filter, MidBandPeaksByItsGain)
{
    FilterSettings s;
    s.fltMF = 1000.0f;
    s.fltMG = 9.0f;
    EXPECT_NEAR (responseDb (s, 1000.0), 9.0, 0.05);
    s.fltMG = -6.0f;
    EXPECT_NEAR (responseDb (s, 1000.0), -6.0, 0.05);
}

TEST (Filter, FrequenciesStopAtFortyFiveHundredthsOfTheRate)
{
    const auto input = noise (4096, 0.5f, 2);
    FilterSettings high, limit, lower;
    high.fltLp = 15000.0f;
    limit.fltLp = 9922.5f;
    lower.fltLp = 9000.0f;
    auto a = prepared (22050.0), b = prepared (22050.0), c = prepared (22050.0);
    const auto out = filtered (a, input, high);
    EXPECT_TRUE (out == filtered (b, input, limit));
    EXPECT_FALSE (out == filtered (c, input, lower));
}

TEST (Filter, ChannelsShareCoefficientsButNotStates)
{
    FilterSettings s;
    s.fltHp = 400.0f;
    s.fltHpS = 2;
    s.fltLp = 3000.0f;
    s.fltMG = 6.0f;
    auto input = noise (4096, 0.5f, 4);
    auto leftOnly = input;
    std::fill (leftOnly.right.begin(), leftOnly.right.end(), 0.0f);
    auto swapped = input;
    std::swap (swapped.left, swapped.right);

    auto a = prepared (44100.0), b = prepared (44100.0), c = prepared (44100.0);
    const auto both = filtered (a, input, s);
    const auto single = filtered (b, leftOnly, s);
    const auto mirrored = filtered (c, swapped, s);
    EXPECT_EQ (single.left, both.left);
    EXPECT_EQ (single.right, leftOnly.right);
    EXPECT_EQ (mirrored.right, both.left);
}

namespace
{
// One call as the section first ran it: every sample through each enabled stage in
// turn, the fade stepped per sample. It starts from the section's own stages and fade,
// and leaves the stages as the call should leave them.
float referenceCall (std::array<FilterSection::ChannelStages, 2>& stages, float mix, bool on,
                     float* left, float* right, int n)
{
    for (int i = 0; i < n; ++i)
    {
        if (on)
            mix += (1.0f - mix) * 0.01f;
        else
        {
            mix += (0.0f - mix) * 0.01f;
            if (mix < 0.0005f)
                continue;
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            float* const out = ch == 0 ? left : right;
            float x = out[i];
            for (auto& s : stages[(size_t) ch])
                if (s.enabled)
                    x = s.process (x);
            out[i] += (x - out[i]) * mix;
        }
    }
    return mix;
}
} // namespace

// Every combination of the bands (each cut off, 6, 12 or 24 dB, the mid band off or
// on), switched on and off on the way, in blocks of odd lengths: each call gives the
// samples, stage states and fade of the plain per-sample loop, bit for bit.
TEST (Filter, EveryBandCombinationEqualsThePerSampleLoop)
{
    const float hp[] = { 20.0f, 150.0f, 150.0f, 150.0f };
    const int hpSlope[] = { 1, 0, 1, 2 };
    for (int low = 0; low < 4; ++low)
        for (int high = 0; high < 4; ++high)
            for (const float midGain : { 0.0f, -6.0f })
            {
                SCOPED_TRACE (testing::Message() << "low " << low << " high " << high << " mid " << midGain);
                FilterSettings settings;
                settings.fltHp = hp[low];
                settings.fltHpS = hpSlope[low];
                settings.fltLp = high == 0 ? 20000.0f : 5000.0f;
                settings.fltLpS = hpSlope[high];
                settings.fltMG = midGain;
                auto filter = prepared (48000.0);
                auto signal = noise (12000, 0.5f, 4);
                for (int start = 0, step = 0; start < signal.size(); ++step)
                {
                    const int n = std::min (1 + (step * 131) % blockSize, signal.size() - start);
                    settings.on = (start / 3000) % 2 == 0; // on, off (fading out and then faded), on, ...
                    float* const l = signal.left.data() + start;
                    float* const r = signal.right.data() + start;
                    std::vector<float> refL (l, l + n), refR (r, r + n);
                    filter.process (l, r, 0, settings); // sets this call's coefficients only
                    auto stages = filter.stages();
                    const float refMix = referenceCall (stages, filter.onMix(), settings.on, refL.data(), refR.data(), n);
                    filter.process (l, r, n, settings);
                    ASSERT_TRUE (std::equal (refL.begin(), refL.end(), l)) << "at " << start;
                    ASSERT_TRUE (std::equal (refR.begin(), refR.end(), r)) << "at " << start;
                    ASSERT_EQ (filter.onMix(), refMix) << "at " << start;
                    for (size_t ch = 0; ch < 2; ++ch)
                        for (size_t k = 0; k < stages[ch].size(); ++k)
                        {
                            ASSERT_EQ (filter.stages()[ch][k].z1, stages[ch][k].z1) << "channel " << ch << " stage " << k << " at " << start;
                            ASSERT_EQ (filter.stages()[ch][k].z2, stages[ch][k].z2) << "channel " << ch << " stage " << k << " at " << start;
                        }
                    start += n;
                }
            }
}
