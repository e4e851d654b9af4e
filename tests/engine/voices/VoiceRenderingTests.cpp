// The voices as rendered audio: fades, region, pitch, glide, envelope curves,
// channel layout and the playback snapshot.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace
{
// 0.787 is the velocity whose gain is exactly 0.83, which keeps the oracles plain.
constexpr float velocity = 0.787f;
// Several tests compare with this using EXPECT_EQ, so outside the fades the engine has to reach
// the value exactly, with no rounding slack.
constexpr float gain = 0.83f;

// An engine ready to play, with its rate, parameters and sample set in that order. At the default
// 48 kHz, note 60 on a 48 kHz sample reads one frame per output sample, which is what the sample
// counts in these tests rest on.
struct Rig
{
    SamplerEngine engine;

    explicit Rig (SampleDataPtr sample, bool adsrOn = false, double rate = 48000.0)
    {
        engine.prepare (rate);
        engine.params = baseParams (adsrOn);
        engine.setSample (std::move (sample));
    }

    // Slot 0 holds the first note triggered on a fresh rig, so tests with a single voice can leave
    // the index out.
    const VoiceSlot& v (int i = 0) const { return engine.voice (i); }

    // Renders one sample at a time until the voice reaches the stage (or a limit).
    void renderUntilStage (int stage, int limit = 100000)
    {
        float l = 0, r = 0;
        // Stepping one sample at a time stops on the first sample that shows the new stage, so a
        // later render starts right at the stage boundary. Reaching the limit is not reported
        // here; the caller's next expectation has to notice it. The sums in l and r are ignored.
        for (int k = 0; k < limit && v().stage != stage; ++k)
            engine.renderVoices (&l, &r, 1);
    }
};

int soundingSamples (const Rendered& out)
{
    // Counts non-zero samples, not the index of the last one, so a silent gap inside a note lowers
    // the result.
    int n = 0;
    for (float s : out.left)
        n += s != 0.0f ? 1 : 0;
    return n;
}
} // namespace

TEST (VoiceRendering, MinimumFadesAreMeasuredInFramesOfTheSample)
{
    // 4800 frames: the region ends at frame 4798; fade-in 96 frames, fade-out 192.
    const struct
    {
        int note;
        float fadeInMs;
        // Output sample j reads position (j + 1) * ratio. At ratio 1 the fade-in is complete at
        // position 96, j = 95; the fade-out starts after 4798 - 192 = 4606, j = 4605; the last
        // position before the end is 4797, j = 4796. At ratio 2 the same positions give 47, 2302
        // and 2397.
        int firstFullSample, lastFullSample, lastSoundingSample;
    } cases[] = {
        { 60, 0.0f, 95, 4605, 4796 },  // ratio 1: one frame per output sample
        { 72, 0.0f, 47, 2302, 2397 },  // ratio 2: across twice as fast, fades half as long in time
        { 60, 10.0f, 479, 4605, 4796 }, // a longer fade-in than the minimum
    };
    for (const auto& c : cases)
    {
        Rig rig (constantSample (4800));
        rig.engine.params.fadeIn = c.fadeInMs;
        rig.engine.triggerNote (c.note, velocity);
        // 6000 samples outlast the longest case, which sounds for 4797, so the voice must have
        // ended by itself when active is checked.
        const auto out = render (rig.engine, 6000);

        EXPECT_LT (out[(size_t) c.firstFullSample - 1], gain) << "note " << c.note;
        EXPECT_EQ (out[(size_t) c.firstFullSample], gain) << "note " << c.note;
        EXPECT_EQ (out[(size_t) c.lastFullSample], gain) << "note " << c.note;
        EXPECT_LT (out[(size_t) c.lastFullSample + 1], gain) << "note " << c.note;
        EXPECT_GT (out[(size_t) c.lastSoundingSample], 0.0f) << "note " << c.note;
        EXPECT_EQ (out[(size_t) c.lastSoundingSample + 1], 0.0f) << "note " << c.note;
        // Together with the check of the last sounding sample, this count proves that there is no
        // silent sample between the first and the last.
        EXPECT_EQ (soundingSamples (out), c.lastSoundingSample + 1) << "note " << c.note;
        EXPECT_FALSE (rig.v().active);
    }

    // The ramps themselves, at ratio 1: position p sounds with min(p / 96, (4798 - p) / 192).
    Rig rig (constantSample (4800));
    rig.engine.triggerNote (60, velocity);
    const auto out = render (rig.engine, 4800);
    EXPECT_NEAR (out[0], gain / 96.0f, 1e-7f) << "the first sample is read one step in";
    // Index 47 is position 48, half of the fade-in. Index 4700 below is position 4701, with 4798 -
    // 4701 = 97 frames left of the 192.
    EXPECT_NEAR (out[47], gain * 48.0f / 96.0f, 1e-6f);
    EXPECT_NEAR (out[4796], gain / 192.0f, 1e-7f);
    EXPECT_NEAR (out[4700], gain * 97.0f / 192.0f, 1e-6f);
}

TEST (VoiceRendering, SourceRateSetsTheStepAndTheFadeLengths)
{
    // A 24 kHz sample at 48 kHz moves half a frame per output sample; halfway
    // between two frames of the ramp the interpolation gives the position itself.
    Rig rig (rampSample (4800, 24000.0));
    rig.engine.triggerNote (60, velocity);
    const auto out = render (rig.engine, 200);
    // The indices surround the end of the fade: 94 is position 47.5, still just below full, 95 is
    // position 48, the first at full level, and 96 is 48.5, which lies between two frames again.
    for (int j : { 0, 1, 10, 94, 95, 96, 150 })
    {
        const float p = 0.5f * (float) (j + 1);
        const float fade = std::min (1.0f, p / 48.0f); // 2 ms of a 24 kHz sample are 48 frames
        EXPECT_NEAR (out[(size_t) j], p * gain * fade, 1e-4f) << j;
    }
    // 200 output samples at half a frame each. The position is the last one read, not the next one
    // to read.
    EXPECT_DOUBLE_EQ (rig.v().position, 100.0);
}

TEST (VoiceRendering, RegionIsAtLeast64FramesUnlessTheSampleEndsFirst)
{
    const struct
    {
        int frames;
        float start, end;
        // Neither the start frame nor the end frame sounds. Region 500..564 plays positions 501 to
        // 563, which are 63 samples; region 0..38 plays 1 to 37.
        int firstPosition, soundingSamples;
    } cases[] = {
        { 1000, 0.5f, 0.505f, 501, 63 }, // region 500..564
        { 40, 0.0f, 1.0f, 1, 37 },       // region 0..38, cut by the sample's end
        { 1000, 0.0f, 1.0f, 1, 997 },    // region 0..998
        { 1000, 1.0f, 1.0f, 0, 0 },      // starts at the region end: ends silently at once
    };
    for (const auto& c : cases)
    {
        Rig rig (rampSample (c.frames));
        rig.engine.params.sampleStart = c.start;
        rig.engine.params.sampleEnd = c.end;
        rig.engine.triggerNote (60, velocity);
        const auto out = render (rig.engine, 2000);
        // The ramp is zero only at frame 0, which is never read because the first position is one
        // step in, so the count misses no sample.
        EXPECT_EQ (soundingSamples (out), c.soundingSamples) << c.frames << " " << c.start;
        EXPECT_FALSE (rig.v().active);
        if (c.soundingSamples > 0)
        {
            const double p = c.firstPosition;
            // Only the fade-in matters for the first sample, even in the short regions. At
            // position 501 of 500..564 it gives 1/96, while the fade-out would still allow 63/192.
            // The expected output is 501 * 0.83 / 96, about 4.33.
            const double fade = std::min ((p - c.start * c.frames) / 96.0, 1.0);
            EXPECT_NEAR (out[0], (float) (p * gain * fade), 1e-4f) << c.frames << " " << c.start;
        }
    }
}

TEST (VoiceRendering, GlideLeavesOnePercentOfTheDistanceAfterTheGlideTime)
{
    // Four seconds are 192000 frames. The test reads at most about 80000 of them even at ratio 2,
    // so the voice cannot run out during the glide.
    Rig rig (constantSample (48000 * 4));
    rig.engine.params.mono = true;
    rig.engine.params.glideOn = true;
    rig.engine.params.glide = 0.09f;
    rig.engine.triggerNote (60, velocity);
    render (rig.engine, 100);
    rig.engine.triggerNote (72, velocity); // legato: glides from 1 to 2
    // 4320 samples are exactly the 0.09 s of glide time. What remains of the distance of 1 is
    // exp(-4.6), about 0.01005, so the ratio is near 1.98995.
    render (rig.engine, 4320);
    EXPECT_NEAR (rig.v().currentRatio, 1.990, 0.0005);
    EXPECT_NEAR (rig.v().currentRatio, 2.0 - std::exp (-4.6), 1e-6);

    // Long after, the ratio is exactly where the per-sample step leads.
    render (rig.engine, 40000 - 4320);
    // The glide time is widened from the float 0.09f, not written as the double 0.09, because the
    // comparison below is exact and the two differ.
    const double coef = 1.0 - std::exp (-4.6 / ((double) 0.09f * 48000.0));
    double expected = 1.0;
    // Repeats the step once for each sample rendered since the second trigger. The order of
    // operations matters for an exact match. The result is not 2.0: with a coefficient near
    // 0.00106 the step becomes too small to change a double while about 1e-13 is still missing.
    for (int k = 0; k < 40000; ++k)
        expected = (2.0 - expected) * coef + expected;
    EXPECT_EQ (rig.v().currentRatio, expected);

    // Glide off moves the pitch at once, even with a glide time set.
    rig.engine.params.glideOn = false;
    rig.engine.triggerNote (48, velocity);
    // One sample is enough to show the jump: an octave below note 60 is ratio 0.5, with no trace
    // of the earlier ratio near 2.
    render (rig.engine, 1);
    EXPECT_DOUBLE_EQ (rig.v().currentRatio, 0.5);
}

TEST (VoiceRendering, ReleaseFollowsItsCurveFromTheLevelAtTheNoteOff)
{
    // The curve values 1, 0 and -1 raise the remaining time share to the powers 4, 1 and 0.25. The
    // result scales the 0.5 held at the note-off, so a quarter of the way through the linear case
    // the level is 0.5 * 0.75 = 0.375.
    const struct { float curveR; double halfwayLevel, quarterLevel; } cases[] = {
        { 1.0f, 0.5 * std::pow (0.5, 4.0), 0.5 * std::pow (0.75, 4.0) }, // 0.03125 after 3 s of 6 s
        { 0.0f, 0.25, 0.375 },
        { -1.0f, 0.5 * std::pow (0.5, 0.25), 0.5 * std::pow (0.75, 0.25) },
    };
    for (const auto& c : cases)
    {
        // Eight seconds of sample outlast the 1000 samples before the note-off and the 288000 of
        // release, so the voice ends through its envelope and not at the end of the region.
        Rig rig (constantSample (48000 * 8), true);
        auto& p = rig.engine.params;
        p.attack = 0.0f; // the minimums: 1 ms and 2 ms
        p.decay = 0.0f;
        p.sustain = 0.5f;
        p.release = 6.0f;
        p.curveR = c.curveR;
        rig.engine.triggerNote (60, velocity);
        // Attack and decay take 48 + 96 = 144 samples at their minimums, so the voice is well into
        // sustain before the note-off.
        render (rig.engine, 1000);
        ASSERT_EQ (rig.v().stage, EnvelopeStage::sustain);
        rig.engine.releaseNote (60);
        EXPECT_EQ (rig.v().releaseStartLevel, 0.5f);

        auto out = render (rig.engine, 72000);
        EXPECT_NEAR (rig.v().level, c.quarterLevel, 1e-5) << c.curveR;
        out = render (rig.engine, 72000);
        EXPECT_NEAR (rig.v().level, c.halfwayLevel, 1e-5) << c.curveR;
        EXPECT_NEAR (out.left.back(), rig.v().level * gain, 1e-6f) << "what is heard is the level";

        // The two renders above covered 144000 of the 288000 release samples. This covers the
        // other half, with ten samples to spare for the end of the voice.
        render (rig.engine, 144000 + 10);
        EXPECT_FALSE (rig.v().active) << "the release ends the voice";
    }
}

TEST (VoiceRendering, AttackCurveAndTheDecayLineToTheSustainLevel)
{
    {
        // 2 ms linear attack: about 1/96 more per sample, from the first sample on.
        Rig rig (constantSample (48000), true);
        rig.engine.params.attack = 0.002f;
        rig.engine.triggerNote (60, velocity);
        const auto out = render (rig.engine, 3);
        EXPECT_NEAR (out[0] / gain, 1.0f / 96.0f * (1.0f / 96.0f), 1e-6f) << "attack times the fade-in";
        // The level is that of the envelope alone. The fade-in shapes the output but is not part
        // of it, so three samples in it is 3/96 and not the square of that.
        EXPECT_NEAR (rig.v().level, 3.0f / 96.0f, 1e-6f);
    }
    {
        Rig rig (constantSample (48000), true);
        rig.engine.params.attack = 0.1f;
        rig.engine.params.curveA = 1.0f; // t^4
        rig.engine.triggerNote (60, velocity);
        render (rig.engine, 2400);
        EXPECT_NEAR (rig.v().level, 0.0625f, 1e-5f);
        // The curve is read while the attack runs and applies to the time elapsed in the stage,
        // not to the level reached so far. At 3600 of 4800 samples the level is therefore
        // 0.75^0.25, about 0.93, as if the new curve had held from the start.
        rig.engine.params.curveA = -1.0f; // t^0.25 from here on
        render (rig.engine, 1200);
        EXPECT_NEAR (rig.v().level, std::pow (0.75f, 0.25f), 1e-5f);
    }

    Rig rig (constantSample (48000 * 2), true);
    auto& p = rig.engine.params;
    p.attack = 0.001f;
    p.decay = 0.1f;
    p.sustain = 0.5f;
    p.curveD = 0.0f;
    rig.engine.triggerNote (60, velocity);
    rig.renderUntilStage (EnvelopeStage::decay);
    EXPECT_NEAR (rig.v().level, 1.0f, 1e-6f) << "the attack ends at full level";

    const auto decay = render (rig.engine, 4800 + 1000);
    // Entry m - 1 of this buffer is m samples into the decay, because rendering stopped right at
    // the stage change. At m = 2400 half of the way from 1 to 0.5 is done and the level is 0.75.
    for (int m : { 100, 1200, 2400, 3600, 4799 }) // past the 2 ms fade-in
        EXPECT_NEAR (decay[(size_t) m - 1], gain * (0.5f + 0.5f * (1.0f - (float) m / 4800.0f)), 1e-5f) << m;
    const float slope = decay[2000] - decay[1999];
    EXPECT_NEAR (slope, -gain * 0.5f / 4800.0f, 1e-7f) << "a straight line";
    EXPECT_EQ (rig.v().stage, EnvelopeStage::sustain);
    // Exact on purpose: once in sustain the level is the parameter itself, not whatever the decay
    // line arrived at.
    EXPECT_EQ (decay.left.back(), 0.5f * gain);
    EXPECT_EQ (rig.v().level, 0.5f);
}

TEST (VoiceRendering, SwitchingTheEnvelopeWhileAVoiceSounds)
{
    Rig rig (constantSample (48000));
    rig.engine.params.sustain = 0.3f;
    rig.engine.triggerNote (60, velocity);
    render (rig.engine, 200);
    // With the envelope off a held voice also reports sustain, but at level 1. The sustain
    // parameter of 0.3 must have no effect yet.
    EXPECT_EQ (rig.v().stage, EnvelopeStage::sustain);
    EXPECT_EQ (rig.v().level, 1.0f);

    rig.engine.params.adsrOn = true;
    render (rig.engine, 1);
    EXPECT_EQ (rig.v().level, 0.3f) << "envelope on: the sustain level at once";
    rig.engine.params.adsrOn = false;
    render (rig.engine, 1);
    EXPECT_EQ (rig.v().level, 1.0f);
}

TEST (VoiceRendering, AllNotesOffWithTheEnvelopeOffFadesLinearlyWithin12ms)
{
    Rig rig (constantSample (48000));
    rig.engine.triggerNote (60, velocity);
    rig.engine.triggerNote (64, velocity);
    // Takes both voices past their fade-in, so they start the fade-out from full level.
    render (rig.engine, 1000);
    rig.engine.killAllVoices();
    const auto out = render (rig.engine, 700);

    // The sample is constant, so the different pitches of the two notes do not show and their
    // outputs simply add up to 1.66. The fade takes 576 samples, 12 ms at 48 kHz, and at 288 the
    // sum is down to 0.83.
    const float bothAtFullGain = gain * (1.0f + 1.0f);
    for (int k : { 1, 144, 288, 432, 570 })
        EXPECT_NEAR (out[(size_t) k - 1], bothAtFullGain * (1.0f - (float) k / 576.0f), 1e-4f) << k;
    EXPECT_EQ (out[580], 0.0f);
    EXPECT_EQ (activeVoiceCount (rig.engine), 0);
}

TEST (VoiceRendering, StereoSamplesKeepTheirChannelsAndMonoFeedsBoth)
{
    Rig stereo (makeSample (4800, 48000.0, 2, [] (int ch, int) { return ch == 0 ? 0.5f : -0.25f; }));
    stereo.engine.triggerNote (60, velocity);
    const auto s = render (stereo.engine, 1000);
    // Index 500 lies past the 96-frame fade-in and far before the fade-out, so the channel values
    // can be compared exactly.
    EXPECT_EQ (s.left[500], 0.5f * gain);
    EXPECT_EQ (s.right[500], -0.25f * gain);

    // A sine at two fractional ratios makes the interpolation and the mix produce uneven values,
    // and both channels still have to match bit for bit.
    Rig mono (makeSample (4800, 48000.0, 1, [] (int, int i) { return std::sin ((float) i * 0.05f); }));
    mono.engine.triggerNote (67, velocity);
    mono.engine.triggerNote (55, 1.0f);
    const auto m = render (mono.engine, 4000, 333);
    EXPECT_EQ (m.left, m.right);
    // Without this, two silent channels would pass the comparison. The bound is loose because a
    // sum of sines may touch zero here and there.
    EXPECT_GT (soundingSamples (m), 3000);
}

TEST (VoiceRendering, VoicesAddToWhatTheBufferHolds)
{
    Rig rig (constantSample (4800));
    rig.engine.triggerNote (60, velocity);
    render (rig.engine, 200);
    // Different start values on the two sides show that the output is added to the buffer and
    // neither overwrites it nor mixes up the channels.
    std::vector<float> left (16, 0.25f), right (16, -1.0f);
    rig.engine.renderVoices (left.data(), right.data(), 16);
    EXPECT_EQ (left[3], 0.25f + gain);
    EXPECT_EQ (right[3], -1.0f + gain);
}

TEST (VoiceRendering, NoSampleOrATooShortOneRendersNothing)
{
    SamplerEngine engine;
    engine.prepare (48000.0);
    // Zeroed and used for both renders: since voices are added to the buffer, anything other than
    // zero in it afterwards came from the engine.
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    engine.renderVoices (l.data(), r.data(), 64);
    EXPECT_EQ (engine.copySnapshot().stage, EnvelopeStage::idle);

    engine.setSample (constantSample (1));
    engine.triggerNote (60, velocity);
    // The voice has to be active first, or the silence below would prove nothing about the short
    // sample.
    ASSERT_TRUE (engine.voice (0).active);
    engine.renderVoices (l.data(), r.data(), 64);
    for (float s : l)
        ASSERT_EQ (s, 0.0f);
    EXPECT_TRUE (engine.voice (0).active) << "a 1-frame sample leaves its voice as it is";
    EXPECT_EQ (engine.voice (0).position, 0.0);
    const auto snap = engine.copySnapshot();
    EXPECT_EQ (snap.stage, EnvelopeStage::idle);
    EXPECT_EQ (snap.frac, 0.0f);
    EXPECT_EQ (snap.level, 0.0f);
    // A play position of -1 stands for nothing playing, which keeps it apart from 0, the start of
    // the sample. The snapshot says so even though the voice is still active.
    EXPECT_EQ (snap.playPos, -1.0f);
}

TEST (PlaybackSnapshot, ShowsTheNewestVoiceThenTheNextThenIdle)
{
    constexpr int frames = 96000;
    Rig rig (constantSample (frames));
    // The three notes fill slots 0, 1 and 2 in this order, which the later checks by slot rely on.
    rig.engine.triggerNote (48, velocity); // ratio 0.5: lasts longest
    render (rig.engine, 100);
    rig.engine.triggerNote (60, velocity); // ratio 1
    render (rig.engine, 100);
    rig.engine.triggerNote (84, velocity); // ratio 4: started last, ends first
    render (rig.engine, 4800);

    auto snap = rig.engine.copySnapshot();
    EXPECT_EQ (snap.stage, EnvelopeStage::sustain);
    EXPECT_EQ (snap.level, 1.0f);
    // Note 84 has moved 4 * 4800 = 19200 of 96000 frames, so the position is 0.2. In sustain the
    // fraction is time over 1.2 s: 0.1 / 1.2, about 0.083.
    EXPECT_FLOAT_EQ (snap.playPos, (float) (4.0 * 4800 / frames));
    EXPECT_FLOAT_EQ (snap.frac, (float) (4800.0 / 48000.0 / 1.2));

    // At ratio 4 the region lasts just under 24000 samples, so 24010 in all take note 84 past its
    // end.
    render (rig.engine, 24000 - 4800 + 10); // note 84 has run out
    ASSERT_FALSE (rig.v (2).active);
    snap = rig.engine.copySnapshot();
    EXPECT_FLOAT_EQ (snap.playPos, (float) (rig.v (1).position / frames)) << "now the voice of note 60";

    render (rig.engine, 40000);
    snap = rig.engine.copySnapshot();
    // The voice of note 60 has now played 64110 samples, about 1.34 s, so the fraction is held at
    // 1 while the play position keeps moving.
    EXPECT_EQ (snap.frac, 1.0f) << "sustain frac stops at 1.2 s";
    ASSERT_TRUE (rig.v (1).active);
    EXPECT_FLOAT_EQ (snap.playPos, (float) (rig.v (1).position / frames));

    rig.engine.killAllVoices();
    render (rig.engine, 100);
    snap = rig.engine.copySnapshot();
    EXPECT_EQ (snap.stage, EnvelopeStage::kill);
    EXPECT_NEAR (snap.frac, 100.0f / 576.0f, 1e-4f);

    render (rig.engine, 1000);
    snap = rig.engine.copySnapshot();
    EXPECT_EQ (snap.stage, EnvelopeStage::idle);
    EXPECT_EQ (snap.frac, 0.0f);
    EXPECT_EQ (snap.level, 0.0f);
    EXPECT_EQ (snap.playPos, -1.0f);
}

TEST (PlaybackSnapshot, EnvelopeStagesReportTheirFraction)
{
    Rig rig (constantSample (48000 * 3), true);
    auto& p = rig.engine.params;
    p.attack = 0.1f;
    p.decay = 0.2f;
    p.sustain = 0.4f;
    p.release = 0.5f;
    rig.engine.triggerNote (60, velocity);
    render (rig.engine, 1200);
    auto snap = rig.engine.copySnapshot();
    EXPECT_EQ (snap.stage, EnvelopeStage::attack);
    EXPECT_NEAR (snap.frac, 0.25f, 1e-5f);
    EXPECT_NEAR (snap.level, 0.25f, 1e-5f);

    // The first 3600 samples finish the attack of 4800, and the other 4800 are half of the
    // 9600-sample decay. The wider tolerance leaves room for a few samples at the stage change.
    render (rig.engine, 3600 + 4800);
    snap = rig.engine.copySnapshot();
    EXPECT_EQ (snap.stage, EnvelopeStage::decay);
    EXPECT_NEAR (snap.frac, 0.5f, 1e-3f);

    // Completes the decay and settles at 0.4, so the release below starts from the sustain level.
    render (rig.engine, 48000);
    rig.engine.releaseNote (60);
    render (rig.engine, 6000);
    snap = rig.engine.copySnapshot();
    EXPECT_EQ (snap.stage, EnvelopeStage::release);
    // 6000 of 24000 release samples. The fraction is elapsed time, while the level falls from 0.4
    // and not from 1, which gives 0.3.
    EXPECT_NEAR (snap.frac, 0.25f, 1e-5f);
    EXPECT_NEAR (snap.level, 0.4f * 0.75f, 1e-5f);
}

TEST (VoiceRendering, SegmentSizesDoNotChangeTheSound)
{
    // Read positions and stage times are counted from fixed points of the voice's
    // life (its start, a stage's start, the glide's end), never summed over a block,
    // so the output is the same bit for bit. The short sample ends the second note at
    // its region end inside a block.
    auto play = [] (int blockSize, int frames) {
        // The 44.1 kHz source makes the step fractional, 0.91875 frames at note 60, so most reads
        // fall between frames. The two channels carry different sines and are compared separately.
        Rig rig (makeSample (frames, 44100.0, 2, [] (int ch, int i) { return std::sin ((float) i * (0.03f + 0.01f * (float) ch)); }),
                 true);
        auto& p = rig.engine.params;
        p.glideOn = true;
        p.glide = 0.005f; // settles (reaches its fixed point) within each part
        p.attack = 0.01f;
        p.decay = 0.05f;
        p.sustain = 0.6f;
        p.release = 0.04f;
        p.curveA = 0.4f;
        p.curveD = -0.7f;
        p.curveR = 0.9f;
        rig.engine.triggerNote (72, 0.9f);
        // Attack and decay take 480 + 2400 samples, so all their boundaries pass before the
        // note-off at 3000, and at most of the block sizes they fall inside a block.
        auto first = render (rig.engine, 3000, blockSize);
        rig.engine.releaseNote (72);
        rig.engine.triggerNote (60, 0.6f); // a new voice that glides from nothing
        rig.engine.triggerNote (72, 0.7f); // voice 0 again, gliding from its last ratio
        auto second = render (rig.engine, 6000, blockSize);
        int sounding = 0;
        for (int i = 0; i < 24; ++i)
            sounding += rig.engine.voice (i).active ? 1 : 0;
        // Shows that the scenario really happened. At note 72 the voice needs about 11025 frames
        // for 6000 samples, more than the 9000 of the short sample, while note 60 needs only about
        // 5500 and goes on.
        EXPECT_EQ (sounding, frames < 48000 ? 1 : 2) << "the released voice has faded, the short sample's 72 has ended";
        first.left.insert (first.left.end(), second.left.begin(), second.left.end());
        first.right.insert (first.right.end(), second.right.begin(), second.right.end());
        return first;
    };
    for (int frames : { 48000, 9000 })
    {
        // The first part of 3000 samples fits into one block here; the second is split once, after
        // 4096.
        const auto whole = play (4096, frames);
        // Block size 1 puts a block boundary after every sample. 37 and 512 divide neither 3000
        // nor 6000, so the last block of a part is a short one.
        for (int blockSize : { 1, 37, 512 })
        {
            const auto split = play (blockSize, frames);
            EXPECT_EQ (split.left, whole.left) << blockSize << " " << frames;
            EXPECT_EQ (split.right, whole.right) << blockSize << " " << frames;
        }
    }
}
