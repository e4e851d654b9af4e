/*
 * Tests pitch detection from the bottom up: the difference function, the choice of a lag from its
 * normalised values, the period of one window, and the vote of up to sixteen windows on a root
 * note. Synthetic tones with known frequencies drive the upper stages, while a plain double loop
 * serves as the reference for the optimised kernels. Several tests preset the output variables to
 * impossible values, since a refusal at some stages must leave them alone and at the vote must
 * not.
 */
#include "sample/DifferenceFunction.h"
#include "sample/PitchDetection.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Equal temperament with note 69 at 440 Hz: note 57 is twelve semitones lower and gives 220 Hz.
double noteToHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// Windows of analysePitch for 120,000 samples at 44.1 kHz: W 4096, maxLag 1470,
// starts i * 114434 / 15, about 7,629 apart, so that each window's detector
// (W + maxLag samples) stays clear of its neighbours.
constexpr int layoutLength = 120000;
constexpr double layoutRate = 44100.0;
// The last window, i = 15, starts at 114434, and its reach of 5566 samples ends exactly at 120000.
// The result is truncated: i = 1 gives 7628.
int layoutStart (int i) { return (int) ((double) i * 114434.0 / 15.0); }
constexpr int layoutReach = 4096 + 1470;

// A tone of the given note (and amplitude) over the detector's reach of each listed window.
std::vector<float> windowTones (const std::vector<std::pair<double, float>>& perWindow)
{
    // Windows without an entry stay silent and so cast no vote. No more than sixteen entries fit:
    // a seventeenth would start at 122062, past the end of the buffer.
    std::vector<float> x ((size_t) layoutLength, 0.0f);
    for (size_t i = 0; i < perWindow.size(); ++i)
    {
        const double hz = noteToHz (perWindow[i].first);
        const int start = layoutStart ((int) i);
        for (int k = start; k < start + layoutReach; ++k)
            x[(size_t) k] = perWindow[i].second * (float) std::sin (twoPi * hz * k / layoutRate);
    }
    return x;
}

std::vector<float> sine (int n, double hz, double rate, float amplitude)
{
    std::vector<float> x ((size_t) n);
    for (int k = 0; k < n; ++k)
        x[(size_t) k] = amplitude * (float) std::sin (twoPi * hz * k / rate);
    return x;
}

// The difference function as plainly as it can be written.
std::vector<float> referenceDifference (const float* x, int w, int maxLag)
{
    // Element 0 stays 0, as a signal does not differ from itself. The input needs w + maxLag
    // samples, because the last difference reads x[w - 1 + maxLag].
    std::vector<float> d ((size_t) maxLag + 1, 0.0f);
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int j = 0; j < w; ++j)
        {
            const double diff = (double) x[j] - (double) x[j + lag];
            sum += diff * diff;
        }
        // The sum is rounded to float once, at the end. Rounding earlier would change the low bits
        // that the kernels are compared on.
        d[(size_t) lag] = (float) sum;
    }
    return d;
}
} // namespace

TEST (DifferenceFunction, EveryKernelMatchesThePlainSumBitForBit)
{
    // Values over many magnitudes, so that a changed order of additions or a fused
    // multiply-add would round differently somewhere.
    juce::Random random (99);
    std::vector<float> x (4096 + 2048 + 64);
    for (auto& v : x)
        v = (random.nextFloat() - 0.5f) * std::pow (10.0f, (float) random.nextInt (7) - 3.0f);

    // The lag ranges sit on and beside multiples of 32, so that full blocks of lags and leftovers
    // both occur. The shapes also include maxLag 0, where just element 0 is filled, and a window
    // of 3 that is shorter than most of its lags.
    const struct { int w, maxLag; } shapes[] = {
        { 512, 0 }, { 512, 1 }, { 512, 31 }, { 512, 32 }, { 600, 33 }, { 777, 63 }, { 1000, 64 },
        { 4096, 735 }, { 4096, 1470 }, { 4096, 1600 }, { 4096, 2048 }, { 3, 40 },
    };

    for (int k = 0; k < DifferenceKernel::count; ++k)
    {
        const auto kernel = (DifferenceKernel::Id) k;
        if (! DifferenceKernel::isAvailable (kernel))
            continue;
        for (const auto& s : shapes)
        {
            const auto expected = referenceDifference (x.data(), s.w, s.maxLag);
            // A sum of squares cannot be -1, so an element the kernel leaves unwritten shows up,
            // element 0 included.
            std::vector<float> d ((size_t) s.maxLag + 1, -1.0f);
            DifferenceKernel::run (kernel, x.data(), s.w, s.maxLag, d.data());
            EXPECT_EQ (0, std::memcmp (d.data(), expected.data(), d.size() * sizeof (float)))
                << "kernel " << k << ", W " << s.w << ", maxLag " << s.maxLag;
        }
    }
    EXPECT_TRUE (DifferenceKernel::isAvailable (DifferenceKernel::selected()));
}

TEST (PickPeriodLag, ThresholdDipDescentAndFallback)
{
    // Lags 0 .. 9, searched over [2, 9].
    const struct { const char* what; std::vector<float> dn; int lag; } cases[] = {
        { "first lag under 0.15, then down the dip", { 1, 1, 0.5f, 0.14f, 0.10f, 0.05f, 0.08f, 0.01f, 0.5f, 0.5f }, 5 },
        { "equal neighbours end the descent", { 1, 1, 0.5f, 0.12f, 0.12f, 0.01f, 0.5f, 0.5f, 0.5f, 0.5f }, 3 },
        { "descent stops at the highest lag", { 1, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.14f, 0.13f }, 9 },
        { "values below minLag are not searched", { 1, 0.01f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, -1 },
        { "fallback takes a minimum of 0.3", { 1, 1, 0.6f, 0.5f, 0.3f, 0.4f, 0.3f, 0.9f, 0.9f, 0.9f }, 4 },
        { "fallback accepts exactly 0.35", { 1, 1, 0.6f, 0.5f, 0.35f, 0.4f, 0.9f, 0.9f, 0.9f, 0.9f }, 4 },
        { "a minimum of 0.36 is no period", { 1, 1, 0.6f, 0.5f, 0.36f, 0.4f, 0.9f, 0.9f, 0.9f, 0.9f }, -1 },
        { "exactly 0.15 is not under the threshold", { 1, 1, 0.9f, 0.15f, 0.2f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f }, 3 },
    };
    // The array index is the lag itself and both bounds are inclusive. In the first case lag 3
    // (0.14) is the first under the threshold, the descent goes through 0.10 to 0.05 at lag 5 and
    // stops before 0.08; the deeper 0.01 at lag 7 is not reached.
    for (const auto& c : cases)
        EXPECT_EQ (pickPeriodLag (c.dn.data(), 2, 9), c.lag) << c.what;
}

TEST (DetectPeriod, FindsTheFrequencyOfAClearTone)
{
    const struct { double hz, rate; } cases[] = { { 440.0, 44100.0 }, { 100.0, 48000.0 }, { 1500.0, 44100.0 },
                                                  { 35.0, 44100.0 } };
    for (const auto& c : cases)
    {
        // The longest lag corresponds to 30 Hz: 1470 samples at 44.1 kHz, 1600 at 48 kHz. The 35
        // Hz tone has a period of 1260 samples and so still fits.
        const int maxLag = std::min (2048, (int) (c.rate / 30.0));
        const auto x = sine (4096 + maxLag, c.hz, c.rate, 0.5f);
        double frequency = 0.0;
        float clarity = 0.0f;
        ASSERT_TRUE (detectPeriod (x.data(), 4096, c.rate, (int) (c.rate / 2200.0), maxLag, frequency, clarity)) << c.hz;
        // The bound is a hundredth of a semitone, which whole lags cannot meet: 1500 Hz has a
        // period of 29.4 samples, and rounding that to 29 would be about 0.24 semitones off. The
        // period has to be refined between samples.
        EXPECT_NEAR (12.0 * std::log2 (frequency / c.hz), 0.0, 0.01) << c.hz;
        EXPECT_GT (clarity, 0.99f) << c.hz;
    }
}

TEST (DetectPeriod, FailsWithoutWritingOnNoiseSilenceOrAnEmptyLagRange)
{
    juce::Random random (3);
    std::vector<float> noise (4096 + 1470), silence (4096 + 1470, 0.0f);
    for (auto& v : noise)
        v = random.nextFloat() * 2.0f - 1.0f;

    const struct { const char* what; const std::vector<float>& x; int minLag, maxLag; } cases[] = {
        { "white noise", noise, 20, 1470 },
        { "silence: every d' is 1", silence, 20, 1470 },
        { "maxLag below minLag", noise, 20, 19 },
    };
    for (const auto& c : cases)
    {
        // Neither value can come from a detection, so any write on the failing path is noticed.
        double frequency = -7.0;
        float clarity = -7.0f;
        EXPECT_FALSE (detectPeriod (c.x.data(), 4096, 44100.0, c.minLag, c.maxLag, frequency, clarity)) << c.what;
        EXPECT_EQ (frequency, -7.0) << c.what;
        EXPECT_EQ (clarity, -7.0f) << c.what;
    }
}

TEST (AnalysePitch, InputsThatGiveNoEstimateLeaveTheResultsUntouched)
{
    // The quiet sine has an RMS of about 3.5e-6, below the limit of 1e-5. The constant has an RMS
    // of 0.3 and passes that limit, so it is refused for lack of a period.
    std::vector<float> dc (44100, 0.3f), quiet = sine (44100, 440.0, 44100.0, 5.0e-6f);
    const auto shortTone = sine (1535, 440.0, 44100.0, 0.5f);

    const struct { const char* what; const std::vector<float>& x; } cases[] = {
        { "1,535 samples: window under 512", shortTone },
        { "largest window RMS under 1e-5", quiet },
        { "constant: d' stays 1", dc },
    };
    for (const auto& c : cases)
    {
        double root = -1.0;
        float confidence = -1.0f;
        EXPECT_FALSE (analysePitch (c.x.data(), (int) c.x.size(), 44100.0, root, confidence)) << c.what;
        EXPECT_EQ (root, -1.0) << c.what;
        EXPECT_EQ (confidence, -1.0f) << c.what;
    }
}

TEST (AnalysePitch, ShortestInputThatIsAnalysed)
{
    // 1,536 samples: W = 512, maxLag 256, so the lowest fundamental is 44100 / 256.
    const auto x = sine (1536, 440.0, 44100.0, 0.5f);
    // The tone's period of about 100 samples lies well inside the 256 lags; a tone below about 172
    // Hz would not fit.
    double root = 0.0;
    float confidence = 0.0f;
    EXPECT_TRUE (analysePitch (x.data(), 1536, 44100.0, root, confidence));
    EXPECT_NEAR (root, 69.0, 0.01);
    EXPECT_FLOAT_EQ (confidence, 1.0f);
}

TEST (AnalysePitch, VotesOfTheLoudWindows)
{
    const auto loudThenQuiet = [] (float quietShare) {
        std::vector<std::pair<double, float>> w (16, { 57.0, 0.5f });
        for (int i = 8; i < 16; ++i)
            w[(size_t) i].second = 0.5f * quietShare;
        return w;
    };
    // The expected confidences amount to 3/32 for each agreeing window, capped at 1: eight windows
    // give 0.75, three give 0.28125, and sixteen would reach 1.5. The root is the sorted vote at
    // index count / 2, so four votes give the third, 60.1. Around a median of 60.3 the votes 60.0
    // and 60.6 still count, while 50 and 70 do not.
    const struct
    {
        const char* what;
        std::vector<std::pair<double, float>> windows;
        bool found;
        double root;
        float confidence;
    } cases[] = {
        { "all sixteen agree: capped at 1", std::vector<std::pair<double, float>> (16, { 57.0, 0.5f }), true, 57.0, 1.0f },
        { "later windows under 15 % of the loudest do not vote", loudThenQuiet (0.1f), true, 57.0, 0.75f },
        { "at 20 % they still vote", loudThenQuiet (0.2f), true, 57.0, 1.0f },
        { "even count: the upper middle value is the root",
          { { 59.9, 0.5f }, { 60.0, 0.5f }, { 60.1, 0.5f }, { 60.2, 0.5f } }, true, 60.1, 0.375f },
        { "inliers are counted around the median only",
          { { 50.0, 0.5f }, { 60.0, 0.5f }, { 60.3, 0.5f }, { 60.6, 0.5f }, { 70.0, 0.5f } }, true, 60.3, 0.28125f },
        { "two agreeing windows are not enough, but the results are written",
          { { 64.0, 0.5f }, { 64.0, 0.5f } }, false, 64.0, 0.1875f },
    };
    for (const auto& c : cases)
    {
        const auto x = windowTones (c.windows);
        double root = 0.0;
        float confidence = 0.0f;
        EXPECT_EQ (analysePitch (x.data(), layoutLength, layoutRate, root, confidence), c.found) << c.what;
        EXPECT_NEAR (root, c.root, 0.005) << c.what;
        EXPECT_NEAR (confidence, c.confidence, 0.005f) << c.what;
    }
}
