// Note handling, pitch and the sample hand-over, observed through the voices'
// state (and the rendered audio where the state alone would not show a fault).

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace
{
// An engine at 48 kHz holding a long constant sample, so that notes sound for
// seconds unless something stops them.
struct EngineFixture : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so no engine state passes from one test to
    // another. The passes of a loop inside one test do share this engine, which is why several
    // loops first clear what the previous pass left.
    SamplerEngine engine;

    // The sustain of 0.5 keeps the envelope's resting level apart from the 1.0 that a voice has
    // with the envelope off. The hand-over is still pending when SetUp returns; the first note-on
    // or render of a test takes it.
    void SetUp() override
    {
        engine.prepare (48000.0);
        engine.params = baseParams (true);
        engine.params.sustain = 0.5f;
        engine.setSample (constantSample (48000 * 10));
    }

    // Holds only for the fixture's samples, which have no detected pitch and so play at root 60:
    // note 72 gives 2.0, note 64 about 1.26.
    double ratioOf (int note) const { return std::pow (2.0, (note - 60) / 12.0); }
};

using MonoEngine = EngineFixture;
using PolyEngine = EngineFixture;
using HandOver = EngineFixture;
} // namespace

// Needs neither prepare nor setSample, because the ratio comes from the parameters and the sample
// passed in. Folding looks at the rounded root but moves the unrounded one by whole octaves, so
// the cents of the detected pitch survive: 59.6 becomes 47.6, not 48.
TEST (PitchRatio, RootFoldingAutoTuneShiftAndFine)
{
    const struct
    {
        double rootMidi;
        bool hasPitch, foldRoot, autoTune;
        float rootShift, fine;
        int note;
        double effectiveRoot; // rootShift plus the root after folding or falling back to 60
    } cases[] = {
        { 60.0, true, false, true, 0, 0, 72, 60.0 },   // an octave up: 2.0
        { 60.0, true, false, true, 0, 100, 72, 60.0 }, // +100 cents is one semitone more
        { 60.0, true, false, true, 0, -50, 60, 60.0 },
        { 60.0, true, true, true, 0, 0, 72, 48.0 },    // 60 is outside 48..59: folded down
        { 47.6, true, true, true, 0, 0, 60, 47.6 },    // rounds to 48: already in the octave
        { 59.6, true, true, true, 0, 0, 60, 47.6 },    // rounds to 60: folded down
        { 71.2, true, true, true, 0, 0, 60, 59.2 },
        { 47.4, true, true, true, 0, 0, 60, 59.4 },    // rounds to 47: folded up
        { 20.3, true, true, true, 0, 0, 60, 56.3 },    // far below: three octaves up
        { 71.2, true, false, true, 0, 0, 60, 71.2 },   // fold off keeps the detected root
        { 47.6, false, true, true, 0, 0, 72, 60.0 },   // no pitch found
        { 71.2, true, true, false, 0, 0, 72, 60.0 },   // auto tune off
        { 71.2, true, false, false, 0, 0, 72, 60.0 },
        { 60.0, true, false, true, 12, 0, 72, 72.0 },  // root shift moves the root
        { 60.0, false, true, true, -7, 0, 60, 53.0 },  // ... the fallback root too
    };

    for (const auto& c : cases)
    {
        SamplerEngine engine;
        engine.params.foldRoot = c.foldRoot;
        engine.params.autoTune = c.autoTune;
        engine.params.rootShift = c.rootShift;
        engine.params.fine = c.fine;
        SampleData sample;
        sample.hasPitch = c.hasPitch;
        sample.rootMidi = c.rootMidi;
        // The fine tune is in cents, hence the division by 100. In the fourth case, note 72 over
        // the folded root 48 is 24 semitones, a ratio of 4; in the last, 60 over 53 is 7
        // semitones, about 1.498.
        const double expected = std::pow (2.0, (c.note - c.effectiveRoot + c.fine / 100.0) / 12.0);
        EXPECT_NEAR (engine.pitchRatioForNote (c.note, sample), expected, 1.0e-12)
            << "root " << c.rootMidi << " fold " << c.foldRoot << " tune " << c.autoTune << " pitch " << c.hasPitch;
    }

    // Whole octaves must come out without any rounding error, so these two compare exactly. With a
    // root of 60 the result is the same whether auto tune uses the detected root or the fallback.
    SamplerEngine engine;
    engine.params.foldRoot = false;
    SampleData sample;
    sample.hasPitch = true;
    sample.rootMidi = 60.0;
    EXPECT_EQ (engine.pitchRatioForNote (72, sample), 2.0);
    EXPECT_EQ (engine.pitchRatioForNote (60, sample), 1.0);
}

// The curve is 0.83 * (velocity / 0.787) ^ 1.4, limited to 1.1. It passes through 0.83 at 0.787,
// and 100/127 lies just above that point, hence 0.8306. The capped cases allow no tolerance, since
// the cap is a constant and not a computed power.
TEST_F (EngineFixture, VelocityCurveIsCappedAndTheVelocityKeptAsReceived)
{
    const struct { float velocity, gain, tolerance; } cases[] = {
        { 127.0f / 127.0f, 1.1f, 0.0f },
        { 123.0f / 127.0f, 1.1f, 0.0f },   // the cap starts at 0.9624
        { 100.0f / 127.0f, 0.8306f, 5e-5f },
        { 64.0f / 127.0f, 0.4447f, 5e-5f },
        { 0.787f, 0.83f, 1e-6f },
        { 1.0f / 127.0f, 0.83f * std::pow ((1.0f / 127.0f) / 0.787f, 1.4f), 1e-7f },
        { 1.7f, 1.1f, 0.0f },              // beyond 1 is clamped before the curve
    };
    for (const auto& c : cases)
    {
        // The note is not released between strikes, so each one restarts voice 0 with the new
        // velocity instead of taking another voice.
        engine.triggerNote (60, c.velocity);
        EXPECT_NEAR (engine.voice (0).velocityGain, c.gain, c.tolerance) << c.velocity;
        // The slot keeps even 1.7 unclamped; only the gain is limited.
        EXPECT_EQ (engine.voice (0).velocity, c.velocity);
    }
}

TEST_F (EngineFixture, NoSampleIgnoresNotesEntirely)
{
    // An empty pointer takes the fixture's sample away. Both note modes must then get through
    // note-on, note-off and all-notes-off without starting a voice or leaving an entry on the
    // stack.
    engine.setSample ({});
    for (bool mono : { false, true })
    {
        engine.params.mono = mono;
        engine.triggerNote (60, 0.8f);
        engine.releaseNote (60);
        engine.killAllVoices();
        EXPECT_EQ (activeVoiceCount (engine), 0);
        EXPECT_TRUE (engine.heldNoteStack().isEmpty());
    }
    const auto out = render (engine, 256);
    for (float s : out.left)
        ASSERT_EQ (s, 0.0f);
    EXPECT_EQ (engine.copySnapshot().stage, EnvelopeStage::idle);
}

TEST_F (MonoEngine, OverlappingNotesRetargetWithoutRetriggerWhateverTheLegatoSetting)
{
    for (bool legato : { false, true })
    {
        engine.prepare (48000.0);
        // Clears the previous pass: the kill empties the held-note stack, and the 1000 samples
        // outlast its 576-sample fade. A note left on the stack would turn the first note below
        // into a legato one.
        engine.killAllVoices();
        render (engine, 1000);
        engine.params.mono = true;
        engine.params.legato = legato;

        engine.triggerNote (60, 0.8f);
        render (engine, 2000); // into the decay
        // A copy, so that it keeps the state from before the second note; the reference v below
        // follows the slot as it changes.
        const VoiceSlot before = engine.voice (0);
        ASSERT_TRUE (before.active);

        engine.triggerNote (64, 0.3f);
        const VoiceSlot& v = engine.voice (0);
        EXPECT_EQ (v.note, 64);
        EXPECT_DOUBLE_EQ (v.targetRatio, ratioOf (64));
        // Compared exactly: a retarget changes the note and the ratio and leaves the read position
        // and the envelope alone, so the sound goes on without a break.
        EXPECT_EQ (v.position, before.position) << "legato " << legato;
        EXPECT_EQ (v.stage, before.stage);
        EXPECT_EQ (v.stageTime, before.stageTime);
        EXPECT_EQ (v.level, before.level);
        // The first note's 0.8 stays in force; the 0.3 of the overlapping note is not used.
        EXPECT_EQ (v.velocity, before.velocity);
        EXPECT_EQ (v.velocityGain, before.velocityGain);
        EXPECT_EQ (v.age, before.age);
        EXPECT_EQ (activeVoiceCount (engine), 1);

        render (engine, 10);
        EXPECT_DOUBLE_EQ (v.currentRatio, ratioOf (64)) << "without glide the pitch moves at once";

        const double positionBeforeRelease = v.position;
        // Note 60 is still on the stack, so the voice returns to it instead of entering its
        // release. The ratio is already back at 1.0 before anything is rendered.
        engine.releaseNote (64);
        EXPECT_EQ (v.note, 60);
        EXPECT_DOUBLE_EQ (v.targetRatio, 1.0);
        EXPECT_DOUBLE_EQ (v.currentRatio, 1.0);
        EXPECT_EQ (v.position, positionBeforeRelease);
        EXPECT_FALSE (v.releasing);

        engine.releaseNote (60);
        EXPECT_TRUE (v.releasing);
        EXPECT_EQ (v.stage, EnvelopeStage::release);
        EXPECT_EQ (v.stageTime, 0.0);
        // The release fades from the level reached so far, not from full scale, so there is no
        // jump when it begins.
        EXPECT_EQ (v.releaseStartLevel, v.level);
    }
}

TEST_F (MonoEngine, HeldNoteStackKeepsOneEntryPerNoteAndFallsBackToTheNewest)
{
    engine.params.mono = true;
    engine.triggerNote (60, 0.8f);
    // A repeated note-on must not add a second entry, or a single note-off would leave the note
    // held.
    engine.triggerNote (60, 0.8f);
    ASSERT_EQ (engine.heldNoteStack().size(), 1);

    engine.triggerNote (64, 0.8f);
    engine.triggerNote (67, 0.8f);
    engine.triggerNote (64, 0.8f); // moves to the top
    ASSERT_EQ (engine.heldNoteStack().size(), 3);
    EXPECT_EQ (engine.heldNoteStack()[0], 60);
    EXPECT_EQ (engine.heldNoteStack()[1], 67);
    EXPECT_EQ (engine.heldNoteStack()[2], 64);

    engine.releaseNote (67); // held but not sounding: only leaves the stack
    EXPECT_EQ (engine.voice (0).note, 64);
    EXPECT_EQ (engine.heldNoteStack().size(), 2);

    // With 67 already gone, the newest remaining entry is 60. A stale 67 would be picked here
    // instead.
    engine.releaseNote (64);
    EXPECT_EQ (engine.voice (0).note, 60);
    EXPECT_FALSE (engine.voice (0).releasing);

    engine.releaseNote (60);
    EXPECT_TRUE (engine.heldNoteStack().isEmpty());
    EXPECT_TRUE (engine.voice (0).releasing);
    EXPECT_EQ (activeVoiceCount (engine), 1) << "mono uses voice 0 only";
}

TEST_F (MonoEngine, GlideStartsFromTheLastRatioButNotOnTheFirstNoteAfterPreparation)
{
    engine.params.mono = true;
    engine.params.glideOn = true;
    // 0.01 s is 480 samples, so each 2000-sample render after a note-off lets the voice end and
    // the next note starts afresh.
    engine.params.release = 0.01f;

    engine.triggerNote (72, 0.8f);
    EXPECT_DOUBLE_EQ (engine.voice (0).currentRatio, 2.0) << "nothing to glide from yet";
    render (engine, 100);
    engine.releaseNote (72);
    render (engine, 2000);
    ASSERT_FALSE (engine.voice (0).active);

    engine.triggerNote (60, 0.8f); // not legato: a fresh start that glides from 2.0
    EXPECT_DOUBLE_EQ (engine.voice (0).currentRatio, 2.0);
    EXPECT_DOUBLE_EQ (engine.voice (0).targetRatio, 1.0);
    EXPECT_EQ (engine.voice (0).stage, EnvelopeStage::attack);

    // Preparation forgets the last ratio, so the next note starts on its own pitch even though the
    // glide is on.
    engine.prepare (48000.0);
    engine.killAllVoices(); // forget the held 60, which preparation leaves on the stack
    engine.triggerNote (67, 0.8f);
    EXPECT_DOUBLE_EQ (engine.voice (0).currentRatio, ratioOf (67));

    engine.params.glideOn = false;
    engine.releaseNote (67);
    render (engine, 2000);
    // The last ratio is that of 67, but with the glide off the new note must start on its target
    // at once.
    engine.triggerNote (60, 0.8f);
    EXPECT_DOUBLE_EQ (engine.voice (0).currentRatio, 1.0) << "glide off: no glide source";
}

TEST_F (MonoEngine, EnvelopeOffNoteOffsDoNothingAndTheNoteRunsToItsRegionEnd)
{
    engine.params.adsrOn = false;
    for (bool mono : { true, false })
    {
        // With the envelope off a note-off does not end a voice, so the kill and its fade are what
        // clear the voice of the previous pass.
        engine.killAllVoices();
        render (engine, 1000);
        engine.params.mono = mono;
        engine.triggerNote (60, 0.8f);
        render (engine, 100);
        engine.releaseNote (60);
        const auto& v = engine.voice (0);
        EXPECT_TRUE (v.active) << "mono " << mono;
        EXPECT_FALSE (v.releasing);
        EXPECT_EQ (v.stage, EnvelopeStage::sustain);
        // The level is full scale and not the fixture's sustain of 0.5, which applies only while
        // the envelope is on.
        EXPECT_EQ (v.level, 1.0f);
    }

    // The region of this 1000-frame sample ends at 998, two frames before its end. Note 60 at
    // equal rates advances one frame per output sample, so 997 samples leave the voice just inside
    // and one more ends it.
    SamplerEngine shortOne;
    shortOne.prepare (48000.0);
    shortOne.params = baseParams (false);
    shortOne.setSample (constantSample (1000));
    shortOne.triggerNote (60, 0.8f);
    shortOne.releaseNote (60);
    render (shortOne, 997);
    EXPECT_TRUE (shortOne.voice (0).active) << "position 997 is still below the region end 998";
    render (shortOne, 1);
    EXPECT_FALSE (shortOne.voice (0).active);
}

TEST_F (PolyEngine, RestrikingAHeldNoteReusesItsVoiceButAReleasingOneTakesAnother)
{
    engine.triggerNote (60, 0.8f);
    const auto firstAge = engine.voice (0).age;
    render (engine, 300);
    engine.triggerNote (60, 0.5f);
    EXPECT_EQ (activeVoiceCount (engine), 1);
    // The age grows with each strike, so a restruck voice counts as the newest when a voice has to
    // be stolen.
    EXPECT_GT (engine.voice (0).age, firstAge);
    EXPECT_EQ (engine.voice (0).position, 0.0) << "restarted";
    EXPECT_EQ (engine.voice (0).velocity, 0.5f);

    engine.releaseNote (60);
    ASSERT_TRUE (engine.voice (0).releasing);
    // The releasing voice is left to fade out, and the new strike sounds beside it on voice 1.
    engine.triggerNote (60, 0.8f);
    EXPECT_EQ (activeVoiceCount (engine), 2);
    EXPECT_TRUE (engine.voice (0).releasing);
    EXPECT_EQ (engine.voice (1).note, 60);
    EXPECT_FALSE (engine.voice (1).releasing);
    // Moves the older release on from 0, so that the check below can tell a release that continues
    // from one that was restarted.
    render (engine, 50);

    engine.releaseNote (60); // only the held one enters the release
    EXPECT_TRUE (engine.voice (1).releasing);
    EXPECT_EQ (engine.voice (1).stageTime, 0.0);
    EXPECT_GT (engine.voice (0).stageTime, 0.0) << "the older release is not restarted";
}

TEST_F (PolyEngine, TheTwentyFifthNoteStealsTheOldestVoiceReleasingOrNot)
{
    for (int k = 0; k < SamplerEngine::numVoices; ++k)
    {
        // Notes 30 to 53 are all different, so each takes a voice of its own, and voice k is the
        // k-th oldest.
        engine.triggerNote (30 + k, 0.8f);
        render (engine, 10);
    }
    ASSERT_EQ (activeVoiceCount (engine), 24);
    engine.releaseNote (30 + 5); // a releasing voice gets no preference
    EXPECT_EQ (engine.chooseVoice(), 0);

    engine.triggerNote (90, 0.8f);
    EXPECT_EQ (engine.voice (0).note, 90);
    EXPECT_EQ (engine.voice (0).position, 0.0);
    EXPECT_EQ (engine.voice (0).stage, EnvelopeStage::attack);
    EXPECT_EQ (engine.voice (0).level, 0.0f) << "the stolen note stops at once, without a fade";
    EXPECT_EQ (activeVoiceCount (engine), 24);

    // The stolen voice 0 now has the newest age, which makes voice 1, still on note 31, the
    // oldest.
    EXPECT_EQ (engine.chooseVoice(), 1);
    engine.triggerNote (91, 0.8f);
    EXPECT_EQ (engine.voice (1).note, 91);

    // A free voice is taken before any stealing, even a later one.
    engine.killAllVoices();
    render (engine, 1000);
    EXPECT_EQ (activeVoiceCount (engine), 0);
    engine.triggerNote (60, 0.8f);
    engine.triggerNote (61, 0.8f);
    // Voice 0 is the oldest sounding voice here, yet 61 must go to the free voice 1 and leave 60
    // alone.
    EXPECT_EQ (engine.voice (1).note, 61);
}

TEST_F (PolyEngine, GlideWithLegatoOnlyFromAStillHeldVoice)
{
    engine.params.glideOn = true;
    engine.params.release = 0.01f;

    for (bool legato : { false, true })
    {
        // Makes voice 0 count as not yet played, so note 72 has nothing to glide from in the
        // second pass either.
        engine.prepare (48000.0);
        engine.params.legato = legato;

        engine.triggerNote (72, 0.8f); // voice 0 at ratio 2
        EXPECT_DOUBLE_EQ (engine.voice (0).currentRatio, 2.0);
        engine.releaseNote (72);
        render (engine, 2000);
        ASSERT_FALSE (engine.voice (0).active);

        engine.triggerNote (60, 0.8f); // voice 0 again: it has played, but it is not held
        // Without legato the ratio the voice last played is enough as a glide source, so 60 starts
        // from 2.0. With legato the source must still be held, so 60 starts on its own 1.0.
        EXPECT_DOUBLE_EQ (engine.voice (0).currentRatio, legato ? 1.0 : 2.0) << "legato " << legato;

        // Fill every voice, then steal the held voice 0.
        for (int k = 1; k < SamplerEngine::numVoices; ++k)
            engine.triggerNote (30 + k, 0.8f);
        render (engine, 10);
        // Read just before the steal. Without legato the voice is gliding down from 2.0, so the
        // ratio has to be sampled here and cannot be written as a constant.
        const double heldRatio = engine.voice (0).currentRatio;
        // All 24 voices are held and voice 0 is the oldest, so this note steals it. A held voice
        // is a glide source under both settings.
        engine.triggerNote (84, 0.8f);
        EXPECT_EQ (engine.voice (0).note, 84);
        EXPECT_DOUBLE_EQ (engine.voice (0).currentRatio, heldRatio) << "legato " << legato;
        EXPECT_DOUBLE_EQ (engine.voice (0).targetRatio, 4.0);
        // Empties the voices for the next pass, which expects its first note on voice 0.
        engine.killAllVoices();
        render (engine, 1000);
    }
}

TEST_F (PolyEngine, AllNotesOffFadesEveryVoiceOnceAndASecondOneChangesNothing)
{
    for (bool adsrOn : { true, false })
    {
        engine.killAllVoices();
        render (engine, 1000);
        engine.params.adsrOn = adsrOn;
        engine.params.mono = false;
        engine.triggerNote (60, 0.8f);
        engine.triggerNote (64, 0.8f);
        engine.releaseNote (64); // a voice already in its release is faded out as well
        render (engine, 3000);

        engine.killAllVoices();
        for (int i : { 0, 1 })
        {
            const auto& v = engine.voice (i);
            EXPECT_EQ (v.stage, EnvelopeStage::kill);
            EXPECT_TRUE (v.killed && v.releasing);
            // The fade begins at the voice's present level, whichever stage it was in and whether
            // or not the envelope is on.
            EXPECT_EQ (v.releaseStartLevel, v.level) << "adsr " << adsrOn;
        }
        render (engine, 200);
        const VoiceSlot before = engine.voice (0);
        // A restarted fade would put the stage time back to 0 and end at sample 776 instead of
        // 576.
        engine.killAllVoices();
        EXPECT_EQ (engine.voice (0).stageTime, before.stageTime) << "the fade goes on from where it is";
        EXPECT_EQ (engine.voice (0).releaseStartLevel, before.releaseStartLevel);

        // 200 + 370 = 570 samples, just short of the 576 of the fade; the next 10 go past its end.
        render (engine, 370);
        EXPECT_EQ (activeVoiceCount (engine), 2) << "12 ms are 576 samples";
        render (engine, 10);
        EXPECT_EQ (activeVoiceCount (engine), 0);
    }
}

TEST_F (EngineFixture, SwitchingBetweenPolyAndMonoWhileVoicesSound)
{
    engine.triggerNote (60, 0.8f);
    engine.triggerNote (64, 0.8f);
    engine.triggerNote (67, 0.8f);
    render (engine, 100);

    engine.params.mono = true;
    // Note 64 sounds on voice 1 and was never put on the stack, because it was struck in poly
    // mode.
    engine.releaseNote (64); // mono note-offs act on voice 0 only
    EXPECT_FALSE (engine.voice (1).releasing);
    engine.triggerNote (72, 0.8f);
    EXPECT_EQ (engine.voice (0).note, 72);
    EXPECT_EQ (engine.voice (0).position, 0.0) << "nothing held before: a fresh start";
    render (engine, 100);
    EXPECT_TRUE (engine.voice (1).active && engine.voice (2).active) << "the poly voices go on by themselves";
    EXPECT_EQ (engine.voice (2).note, 67);

    // Note 72 is still held, so this one retargets voice 0 and the stack holds 72 and 74.
    engine.triggerNote (74, 0.8f);
    engine.params.mono = false;
    engine.releaseNote (74); // poly: releases voice 0, leaves the stack alone
    EXPECT_TRUE (engine.voice (0).releasing);
    ASSERT_EQ (engine.heldNoteStack().size(), 2);
    engine.triggerNote (50, 0.8f);
    EXPECT_EQ (engine.heldNoteStack().size(), 2) << "poly notes do not touch the stack";

    engine.params.mono = true;
    // Note 72 is not the sounding one, so only its entry goes and 74 stays behind for the kill to
    // clear.
    engine.releaseNote (72);
    EXPECT_EQ (engine.heldNoteStack().size(), 1) << "a mono note-off removes its entry";
    engine.params.mono = false;
    engine.killAllVoices();
    // The kill empties the stack in poly mode as well, so no old mono entry can turn a later mono
    // note into a legato one.
    EXPECT_TRUE (engine.heldNoteStack().isEmpty());
}

TEST_F (HandOver, SilencesFromTheNextSegmentAndForgetsHeldNotes)
{
    engine.params.mono = true;
    // One mono note and two poly notes give three voices but a single stack entry, so the reset
    // can be checked on both.
    engine.triggerNote (60, 0.8f);
    engine.params.mono = false;
    engine.triggerNote (64, 0.8f);
    engine.triggerNote (67, 0.8f);
    render (engine, 500);
    ASSERT_EQ (activeVoiceCount (engine), 3);

    engine.setSample (constantSample (48000, 0.5f));
    EXPECT_EQ (activeVoiceCount (engine), 3) << "the audio thread applies the reset itself";
    EXPECT_EQ (engine.heldNoteStack().size(), 1);

    // The pending reset is taken before the first sample is rendered; otherwise the old voices
    // would read the new sample at their old positions.
    const auto out = render (engine, 512);
    for (size_t j = 0; j < out.size(); ++j)
        ASSERT_EQ (out.left[j], 0.0f) << j;
    EXPECT_EQ (activeVoiceCount (engine), 0);
    EXPECT_TRUE (engine.heldNoteStack().isEmpty());
    // This is what lets a later note still glide from the ratio the voice last played.
    EXPECT_TRUE (engine.voice (0).hasPlayed) << "other fields stay";
    EXPECT_EQ (engine.copySnapshot().stage, EnvelopeStage::idle);

    engine.triggerNote (60, 0.8f);
    const auto after = render (engine, 200);
    // At full envelope level the output would be 0.5 times a velocity gain of about 0.85, or 0.42.
    // The low bound keeps the check independent of the exact envelope.
    EXPECT_GT (after.left[199], 0.1f) << "the new sample sounds";
}

TEST_F (HandOver, AMonoNoteRightAfterAHandOverRestartsAndGlidesFromTheLastRatio)
{
    engine.params.mono = true;
    engine.params.glideOn = true;
    engine.triggerNote (67, 0.8f);
    render (engine, 3000);
    ASSERT_TRUE (engine.voice (0).active);

    engine.setSample (constantSample (48000));
    // If the reset came after the note was handled, the held 67 would make this a legato retarget
    // and the reset would then silence it.
    engine.triggerNote (64, 0.8f); // the note-on itself takes the pending reset first
    const auto& v = engine.voice (0);
    EXPECT_TRUE (v.active);
    EXPECT_EQ (v.position, 0.0) << "no legato continuation";
    EXPECT_EQ (v.stage, EnvelopeStage::attack);
    EXPECT_EQ (v.stageTime, 0.0);
    // The reset clears the voices and the stack but not the last ratio, so the glide still begins
    // at 67.
    EXPECT_DOUBLE_EQ (v.currentRatio, ratioOf (67));
    EXPECT_DOUBLE_EQ (v.targetRatio, ratioOf (64));
    ASSERT_EQ (engine.heldNoteStack().size(), 1);
    EXPECT_EQ (engine.heldNoteStack()[0], 64);
}

TEST_F (HandOver, AnEmptySampleLeavesTheEngineSilentUntilTheNextOne)
{
    engine.triggerNote (60, 0.8f);
    render (engine, 100);
    engine.setSample ({});
    EXPECT_EQ (engine.copyPendingSample(), nullptr);
    render (engine, 100);
    engine.triggerNote (62, 0.8f);
    EXPECT_EQ (activeVoiceCount (engine), 0);
    // A play position of -1 stands for no sounding voice.
    EXPECT_EQ (engine.copySnapshot().playPos, -1.0f);

    auto next = constantSample (4800);
    engine.setSample (next);
    EXPECT_EQ (engine.copyPendingSample(), next);
    // Nothing is rendered after the hand-over, so the note-on has to take the pending sample
    // itself to find something to play.
    engine.triggerNote (62, 0.8f);
    EXPECT_EQ (activeVoiceCount (engine), 1);
}

// The audio thread parks the sample it stops playing; the next hand-over frees it
// on the handing thread, so a large sample is never freed while rendering.
TEST_F (HandOver, AReplacedSampleIsFreedByTheNextHandOverNotByTheAudioThread)
{
    // A weak pointer observes the sample without keeping it alive, so it expires when the engine
    // drops the last reference.
    std::weak_ptr<const SampleData> first;
    {
        auto a = constantSample (4800);
        first = a;
        // Moved in, so that the test keeps no reference of its own once this block ends.
        engine.setSample (std::move (a));
    }
    engine.triggerNote (60, 0.8f); // the audio thread now holds the first sample
    engine.setSample (constantSample (4800));
    render (engine, 64); // moves on to the second sample
    EXPECT_FALSE (first.expired()) << "still parked after the audio thread let go of it";

    engine.setSample (constantSample (4800));
    EXPECT_TRUE (first.expired()) << "freed by the thread that handed over the next one";

    // Two hand-overs before the audio thread looks: the skipped one goes at once.
    std::weak_ptr<const SampleData> skipped;
    {
        auto b = constantSample (4800);
        skipped = b;
        engine.setSample (std::move (b));
    }
    // Nothing ran on the audio side since the last hand-over, so the skipped sample was only
    // pending. Replacing it drops its last reference at once, without parking.
    engine.setSample (constantSample (4800));
    EXPECT_TRUE (skipped.expired());
}

TEST (HeldNoteStack, MakesRoomByDroppingTheOldestWhenFull)
{
    HeldNoteStack stack;
    // Two more notes than fit: 0 and 1 are dropped and index i ends up holding note i + 2.
    for (int n = 0; n < HeldNoteStack::capacity + 2; ++n)
        stack.add (n);
    ASSERT_EQ (stack.size(), HeldNoteStack::capacity);
    EXPECT_EQ (stack[0], 2);
    EXPECT_EQ (stack.getLast(), HeldNoteStack::capacity + 1);
    // Note 50 sits at index 48, so removing it must move 51 into that place and shift the rest
    // down by one.
    stack.removeAllInstancesOf (50);
    EXPECT_FALSE (stack.contains (50));
    EXPECT_EQ (stack.size(), HeldNoteStack::capacity - 1);
    EXPECT_EQ (stack[48], 51) << "order kept";
}
