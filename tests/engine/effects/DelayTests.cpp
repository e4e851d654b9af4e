/*
 * Feeds impulses and noise through FeedbackDelay and checks where, how loud and on which side the
 * echoes come out. A DelayRig prepares the delay, which must happen before any processing, and
 * builds its settings; `delayed` then cuts a copy of the signal into blocks and has each processed
 * in place. The delay carries its lines and filters from block to block, so runs that are compared
 * each get a delay of their own. The last test compares the output with a second implementation
 * built on JUCE's delay lines, fed the same noise and settings.
 */
#include "effects/FeedbackDelay.h"
#include "EffectTestSignals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using namespace effecttest;

namespace
{
// This is also the largest block announced to prepare, so no call to process may pass more
// samples.
constexpr int blockSize = 512;

// Runs the delay over the signal in blocks; `switchOnAt` >= 0 switches it on from the
// block that contains that sample (the signal is cut into blocks there).
Stereo delayed (FeedbackDelay& delay, Stereo s, DelaySettings settings, int switchOnAt = -1)
{
    // The signal is taken by value, so the caller's input stays unchanged for comparison. With a
    // switch point, the delay is off before it and on from it, whatever settings.on said.
    const bool finalOn = settings.on;
    for (int start = 0; start < s.size();)
    {
        int n = std::min (blockSize, s.size() - start);
        // A switch at 50 in a 300-sample signal gives blocks of 50 and 250. The test against start
        // is strict, because a cut at start itself would give an empty block and the loop would
        // never advance.
        if (switchOnAt > start && switchOnAt < start + n)
            n = switchOnAt - start;
        settings.on = switchOnAt < 0 ? finalOn : start >= switchOnAt;
        delay.process (s.left.data() + start, s.right.data() + start, n, settings);
        start += n;
    }
    return s;
}

struct DelayRig
{
    FeedbackDelay delay;
    double rate;

    explicit DelayRig (double sampleRate = 44100.0) : rate (sampleRate) { delay.prepare (sampleRate, blockSize); }

    // The time is given in samples so that a test can name the index where an echo must appear.
    // With amount at 1 the first echo comes back at the input's full level.
    DelaySettings echo (float samples, float feedback, bool ping = false, float spread = 1.0f) const
    {
        DelaySettings s;
        s.on = true;
        s.pingPong = ping;
        s.seconds = secondsForSamples (rate, samples);
        s.feedback = feedback;
        s.amount = 1.0f;
        s.spread = spread;
        return s;
    }
};

Stereo impulse (int n)
{
    Stereo s (n);
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

// Covers from up to but not including to. Squares are summed as doubles, where even the smallest
// float doesn't underflow, so a result of exactly 0.0 means that every sample in the range is
// zero.
double energy (const std::vector<float>& x, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += (double) x[(size_t) i] * x[(size_t) i];
    return e;
}
} // namespace

TEST (Delay, OffLeavesTheSignalExactlyAsItWas)
{
    const auto input = noise (4 * blockSize);
    for (const bool ping : { false, true })
    {
        DelayRig rig;
        auto settings = rig.echo (37.5f, 0.9f, ping, 0.3f);
        settings.on = false;
        EXPECT_TRUE (delayed (rig.delay, input, settings) == input) << "ping " << ping;
    }
}

TEST (Delay, AnImpulseWithoutFeedbackEchoesOnceAfterTheDelay)
{
    DelayRig rig;
    const auto out = delayed (rig.delay, impulse (1024), rig.echo (100.0f, 0.0f));
    for (int i = 0; i < out.size(); ++i)
    {
        // Sample 0 is the dry signal, which the delay adds to and doesn't replace. The comparison
        // can be exact because a whole-sample delay needs no interpolation and the first echo
        // isn't damped.
        const float expected = (i == 0 || i == 100) ? 1.0f : 0.0f;
        ASSERT_EQ (out.left[(size_t) i], expected) << i;
        ASSERT_EQ (out.right[(size_t) i], expected) << i;
    }
}

// Each repeat after the first is the one before it, halved and passed once more through
// the 6 kHz one-pole, whose impulse response is c, c(1 - c), c(1 - c)^2, ...
TEST (Delay, FeedbackRepeatsThroughTheDampingOnePole)
{
    DelayRig rig;
    const float c = rig.delay.dampingCoefficient();
    EXPECT_NEAR (c, 0.57466f, 1e-5f);

    const auto out = delayed (rig.delay, impulse (400), rig.echo (100.0f, 0.5f));
    EXPECT_EQ (out.left, out.right);
    EXPECT_EQ (out.left[100], 1.0f);
    EXPECT_EQ (energy (out.left, 1, 100), 0.0);
    EXPECT_EQ (energy (out.left, 101, 200), 0.0);
    // With c near 0.57466, the second echo peaks at about 0.287. The third has been through the
    // filter twice, so its second sample sums two equal products, c times c(1 - c) taken both
    // ways; hence the factor 2 below, giving about 0.070.
    EXPECT_NEAR (out.left[200], 0.5f * c, 1e-6f);
    EXPECT_NEAR (out.left[201], 0.5f * c * (1.0f - c), 1e-6f);
    EXPECT_NEAR (out.left[205], 0.5f * c * std::pow (1.0f - c, 5.0f), 1e-6f);
    EXPECT_NEAR (out.left[300], 0.25f * c * c, 1e-6f);
    EXPECT_NEAR (out.left[301], 0.25f * 2.0f * c * c * (1.0f - c), 1e-6f);
}

TEST (Delay, PingPongAtFullSpreadAlternatesBetweenTheSides)
{
    DelayRig rig;
    const auto out = delayed (rig.delay, impulse (600), rig.echo (100.0f, 0.5f, true, 1.0f));
    EXPECT_EQ (out.left[100], 1.0f);
    for (int echo = 1; echo <= 4; ++echo)
    {
        const int from = echo * 100, to = from + 100;
        const bool onLeft = echo % 2 == 1;
        // The fourth echo is the quietest. Three passes leave its first sample at 0.125 c^3, about
        // 0.024, whose square of about 5.6e-4 alone clears the threshold.
        EXPECT_GT (energy (onLeft ? out.left : out.right, from, to), 1e-4) << "echo " << echo;
        EXPECT_EQ (energy (onLeft ? out.right : out.left, from, to), 0.0) << "echo " << echo;
    }
}

TEST (Delay, PingPongAtZeroSpreadSendsTheSameEchoesToBothSides)
{
    auto input = noise (2048, 0.5f, 3);
    // The dry signal stays in the output, so the sides can only come out equal if they went in
    // equal. The two inequality checks below rule out a delay that adds nothing and one that
    // ignores spread.
    input.right = input.left;
    DelayRig centred, wide;
    const auto out = delayed (centred.delay, input, centred.echo (100.0f, 0.7f, true, 0.0f));
    EXPECT_EQ (out.left, out.right);
    EXPECT_NE (out.left, input.left);
    const auto spreadOut = delayed (wide.delay, input, wide.echo (100.0f, 0.7f, true, 1.0f));
    EXPECT_NE (spreadOut.left, spreadOut.right);
}

TEST (Delay, OutOfRangeValuesBehaveAsTheirLimits)
{
    struct Case { const char* name; float feedback, spread, limitFeedback, limitSpread; };
    const Case cases[] = {
        { "feedback above 0.9", 2.0f, 1.0f, 0.9f, 1.0f },
        { "negative feedback", -1.0f, 1.0f, 0.0f, 1.0f },
        { "NaN feedback", NAN, 1.0f, 0.0f, 1.0f },
        { "spread above 1", 0.5f, 3.0f, 0.5f, 1.0f },
        { "negative spread", 0.5f, -2.0f, 0.5f, 0.0f },
    };
    const auto input = noise (3000, 0.5f, 5);
    for (const auto& c : cases)
    {
        // Each setting runs on its own delay, since a shared one would carry the first run's
        // echoes into the second. Ping-pong is on because spread has no effect in plain mode.
        DelayRig a, b;
        const auto out = delayed (a.delay, input, a.echo (100.0f, c.feedback, true, c.spread));
        const auto limit = delayed (b.delay, input, b.echo (100.0f, c.limitFeedback, true, c.limitSpread));
        EXPECT_TRUE (out == limit) << c.name;
    }
}

TEST (Delay, TheDelayLiesBetweenOneSampleAndSixSeconds)
{
    struct Case { const char* name; double rate; float seconds; int echoAt; };
    // The upper limit is six seconds at the current rate: 6 * 44100 = 264600 and 6 * 48000 =
    // 288000 samples. NaN is expected to act as the shortest delay, one sample.
    const Case cases[] = {
        { "zero", 44100.0, 0.0f, 1 },
        { "below one sample", 44100.0, 0.3f / 44100.0f, 1 },
        { "NaN", 44100.0, NAN, 1 },
        { "18 s (6 beats at 20 BPM)", 44100.0, 18.0f, 264600 },
        { "infinite", 48000.0, INFINITY, 288000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DelayRig rig (c.rate);
        auto settings = rig.echo (1.0f, 0.0f);
        settings.seconds = c.seconds;
        const auto out = delayed (rig.delay, impulse (c.echoAt + 10), settings);
        EXPECT_EQ (out.left[(size_t) c.echoAt], 1.0f);
        // The dry sample at 0 is left out, so a total of exactly 1.0 means the echo is the only
        // other sound, with nothing smeared into its neighbours.
        EXPECT_EQ (energy (out.left, 1, out.size()), 1.0);
    }
}

// The lines run while the delay is off, so switching it on brings in what it heard.
TEST (Delay, SwitchingOnBringsInEchoesAtOnce)
{
    DelayRig rig;
    // The impulse passes while the delay is off and its echo falls due at 100, inside the part
    // that is on from sample 50.
    const auto out = delayed (rig.delay, impulse (300), rig.echo (100.0f, 0.0f), 50);
    EXPECT_EQ (out.left[0], 1.0f);
    EXPECT_EQ (out.left[100], 1.0f);
    EXPECT_EQ (out.right[100], 1.0f);
}

namespace
{
// The echo as it was first built on two juce::dsp::DelayLine<float, Linear>: the delay
// must keep every sample of it.
struct JuceLineEcho
{
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
    double rate;
    Line lineLeft { 1 }, lineRight { 1 };
    float coeff, dampLeft = 0.0f, dampRight = 0.0f;

    explicit JuceLineEcho (double sampleRate) : rate (sampleRate)
    {
        // The line is a little longer than the six-second limit applied in process, so the longest
        // delay always fits.
        const int maximumDelay = (int) (sampleRate * 6.2);
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 1 };
        for (auto* line : { &lineLeft, &lineRight })
        {
            line->setMaximumDelayInSamples (maximumDelay);
            line->prepare (spec);
        }
        // The constant is 2 pi times the 6 kHz cutoff.
        coeff = 1.0f - std::exp (-37699.113f / (float) sampleRate);
    }

    void process (float* left, float* right, int n, const DelaySettings& s)
    {
        const float fb = s.feedback; // the cases keep to the ranges
        float delaySamples = (float) rate * s.seconds;
        // Written as a negation so that NaN, which fails every comparison, also ends up at one
        // sample.
        if (! (delaySamples >= 1.0f))
            delaySamples = 1.0f;
        else
            delaySamples = std::min (delaySamples, (float) (rate * 6.0));
        lineLeft.setDelay (delaySamples);
        lineRight.setDelay (delaySamples);
        for (int i = 0; i < n; ++i)
        {
            const float in = (left[i] + right[i]) * 0.5f;
            // Each line is read before this sample is written to it, so a delay of one sample is
            // the shortest that finds data already stored.
            const float a = lineLeft.popSample (0);
            const float b = lineRight.popSample (0);
            // Damping acts only on what is fed back. The output further down uses a and b as read,
            // which leaves the first echo unfiltered.
            dampLeft += (a - dampLeft) * coeff;
            dampRight += (b - dampRight) * coeff;
            // The input enters the left line only. In ping-pong mode each line feeds the other, so
            // repeats change sides; in plain mode the left line feeds itself and the right one is
            // filled with silence.
            lineLeft.pushSample (0, s.pingPong ? in + fb * dampRight : in + fb * dampLeft);
            lineRight.pushSample (0, s.pingPong ? fb * dampLeft : 0.0f);
            // The skip comes after the writes, so the lines and filters keep running while the
            // delay is off.
            if (! s.on)
                continue;
            if (s.pingPong)
            {
                // Spread scales only the difference between the lines. With a = 1 and b = 0,
                // spread 1 sends 1 left and 0 right, 0.6 gives 0.8 and 0.2, and 0 gives 0.5 to
                // both.
                const float mid = (a + b) * 0.5f;
                const float side = (a - b) * 0.5f * s.spread;
                left[i] += (mid + side) * s.amount;
                right[i] += (mid - side) * s.amount;
            }
            else
            {
                left[i] += s.amount * a;
                right[i] += s.amount * a;
            }
        }
    }
};
} // namespace

// Fractional times (the interpolation), times changed between blocks, the mode and the
// switch changed on the way, blocks of odd lengths, and runs longer than the line so
// that its reads and writes wrap around its end more than once.
TEST (Delay, EverySampleEqualsTheJuceLinearDelayLine)
{
    // Each run is split into thirds, and the three entries of seconds, ping and on apply to one
    // third each. At 8 kHz the reference line holds 49,600 samples of delay, which the
    // 148,806-sample runs exceed about three times.
    struct Case { const char* name; double rate; float seconds[3]; bool ping[3]; bool on[3]; int length; };
    const Case cases[] = {
        { "plain, fractional times", 44100.0, { 0.0123457f, 0.2f, 0.0005f }, { false, false, false }, { true, true, true }, 30000 },
        { "ping-pong, fractional times", 48000.0, { 0.3333333f, 0.01f, 1.0f / 48000.0f }, { true, true, true }, { true, false, true }, 30000 },
        { "modes switched, wrapping the line", 8000.0, { 5.999f, 0.73f, 6.0f }, { false, true, false }, { false, true, true }, 3 * 49602 },
        { "longest time, wrapping the line", 8000.0, { 6.0f, 6.0f, 2.5f }, { true, true, false }, { true, true, true }, 3 * 49602 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FeedbackDelay delay;
        delay.prepare (c.rate, blockSize);
        JuceLineEcho reference (c.rate);
        auto ours = noise (c.length, 0.5f, 9);
        auto theirs = ours;

        int phase = 0;
        for (int start = 0, step = 0; start < c.length; ++step)
        {
            // Block lengths go 1, 98, 195 and so on, wrapping to stay within 1 to 512, and the
            // last is cut to what remains.
            const int n = std::min ({ 1 + (step * 97) % blockSize, c.length - start });
            // Integer division picks the third from the block's start: with 30,000 samples, phase
            // 1 begins with the first block that starts at 10,000 or later.
            phase = std::min (2, 3 * start / c.length);
            DelaySettings s;
            s.on = c.on[phase];
            s.pingPong = c.ping[phase];
            s.seconds = c.seconds[phase];
            s.feedback = 0.85f;
            s.amount = 0.7f;
            s.spread = 0.6f;
            delay.process (ours.left.data() + start, ours.right.data() + start, n, s);
            reference.process (theirs.left.data() + start, theirs.right.data() + start, n, s);
            start += n;
        }
        ASSERT_EQ (phase, 2);
        // No tolerance is allowed, so a reordered float operation on either side can be enough to
        // fail this.
        EXPECT_TRUE (ours == theirs);
    }
}
