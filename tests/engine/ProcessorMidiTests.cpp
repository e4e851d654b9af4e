// The audio callback with a sounding engine: the walk over a block's MIDI events,
// the output gain and the plug-in's output sanitising.

#include "voices/EngineTestSupport.h"
#include "TonvaleProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace
{
constexpr int blockSize = 512;

// The plain value passes through the parameter's own range first, because setValueNotifyingHost
// takes a normalised value from 0 to 1. The id has to name an existing parameter, as the pointer
// is used directly.
void setPlain (TonvaleProcessor& p, const char* id, float plain)
{
    auto* param = p.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// A prepared processor with the buffers it plays into. The default sample is a constant 0.5, so an
// expected output level follows from the gains alone, whatever position a voice has reached.
struct Instrument
{
    TonvaleProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    explicit Instrument (bool sanitise = false, SampleDataPtr sample = constantSample (48000, 0.5f))
        : processor (sanitise)
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.engine.setSample (std::move (sample));
    }

    // One block of numSamples with the given events; returns the left channel.
    const float* run (std::initializer_list<std::pair<juce::MidiMessage, int>> events, int numSamples = blockSize)
    {
        // This one buffer serves every run, so a pointer returned earlier shows the newest block
        // after the next call. Check a block's samples before running another. After a run of 0
        // samples there is nothing to read through the pointer.
        buffer.setSize (2, numSamples, false, false, true);
        midi.clear();
        for (const auto& [message, position] : events)
            midi.addEvent (message, position);
        processor.processBlock (buffer, midi);
        return buffer.getReadPointer (0);
    }

    const VoiceSlot& voice (int i = 0) const { return processor.engine.voice (i); }
};

juce::MidiMessage on (int note, int velocity = 127, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note, (juce::uint8) 64); }

// What one voice at full fade sounds like at the default output gain.
float steady (float sampleValue, float velocityGain, float volume = 0.8f)
{
    // At volume 0.8 the output gain is 0.64 * 1.25 = 0.8, so a sample value of 0.5 with velocity
    // gain 1.1 settles at 0.44.
    return sampleValue * velocityGain * (volume * volume * 1.25f);
}
} // namespace

TEST (ProcessorMidi, ABlockOfZeroSamplesStillActsOnEveryEvent)
{
    Instrument inst;
    inst.run ({ { on (60), 0 }, { on (64), 0 }, { on (67), 0 }, { off (64), 0 } }, 0);
    EXPECT_EQ (activeVoiceCount (inst.processor.engine), 3) << "the envelope is off: the note-off does nothing";
    EXPECT_EQ (inst.voice (0).position, 0.0) << "nothing rendered yet";

    const float* out = inst.run ({});
    EXPECT_GT (out[0], 0.0f) << "the notes sound from the next block's first sample";

    inst.run ({ { juce::MidiMessage::allNotesOff (1), 0 } }, 0);
    EXPECT_TRUE (inst.voice (0).killed);
}

TEST (ProcessorMidi, EventsBeyondTheBlockActAfterItAndNegativeOnesBeforeIt)
{
    Instrument late;
    const float* out = late.run ({ { on (60), blockSize + 100 } });
    for (int j = 0; j < blockSize; ++j)
        ASSERT_EQ (out[j], 0.0f) << j;
    EXPECT_TRUE (late.voice().active);
    // The voice has started but has not moved: the event was applied only after the last of the
    // 512 samples was rendered.
    EXPECT_EQ (late.voice().position, 0.0);

    Instrument early;
    out = early.run ({ { on (60), -20 } });
    EXPECT_GT (out[0], 0.0f);
    // At 48 kHz note 60 advances one sample frame per output sample, so a position of 512 means
    // the voice played from the block's first sample.
    EXPECT_DOUBLE_EQ (early.voice().position, (double) blockSize);
}

TEST (ProcessorMidi, VelocityReachesTheEngineAsAFractionOf127)
{
    // The row for 64 expects about 0.504. Dividing by 128 would give 0.5 and fail.
    const struct { int midi; float velocity; } cases[] = { { 127, 1.0f }, { 1, 1.0f / 127.0f }, { 64, 64.0f / 127.0f } };
    for (const auto& c : cases)
    {
        Instrument inst;
        inst.run ({ { on (60, c.midi), 0 } }, 0);
        EXPECT_FLOAT_EQ (inst.voice().velocity, c.velocity) << c.midi;
    }
    Instrument inst;
    inst.run ({ { on (60, 127), 0 } }, 0);
    EXPECT_EQ (inst.voice().velocityGain, 1.1f);
}

TEST (ProcessorMidi, NoteOnWithVelocityZeroReleasesLikeANoteOff)
{
    for (bool asNoteOn : { true, false })
    {
        Instrument inst;
        // With the envelope off a note-off has no effect, so the release could not be seen without
        // this.
        setPlain (inst.processor, "adsrOn", 1.0f);
        // Both forms arrive on a channel other than the note's channel 1, so the test also
        // requires that a release matches by note number alone.
        const auto release = asNoteOn ? on (60, 0, 5) : juce::MidiMessage::noteOff (9, 60, (juce::uint8) 0);
        inst.run ({ { on (60), 0 }, { release, 100 } });
        EXPECT_EQ (activeVoiceCount (inst.processor.engine), 1) << "no second voice";
        EXPECT_TRUE (inst.voice().releasing) << asNoteOn;
        EXPECT_EQ (inst.voice().stage, EnvelopeStage::release);
    }
}

TEST (ProcessorMidi, AllNotesOffAndAllSoundOffOnAnyChannelKillTheVoices)
{
    for (int controller : { 120, 123 })
        for (int channel : { 1, 10, 16 })
        {
            Instrument inst;
            // The voices start on channels 1 and 3, while the controller comes on 1, 10 or 16: one
            // message has to reach both voices whatever its channel.
            inst.run ({ { on (60), 0 }, { on (64, 100, 3), 0 },
                        { juce::MidiMessage::controllerEvent (channel, controller, 0), 200 } });
            EXPECT_TRUE (inst.voice (0).killed && inst.voice (1).killed) << controller << " ch " << channel;
            EXPECT_EQ (inst.voice (0).stage, EnvelopeStage::kill);
            // These two blocks, with the 312 samples left after the event, give the killed voices
            // 1336 samples in which to become inactive.
            inst.run ({});
            inst.run ({});
            EXPECT_EQ (activeVoiceCount (inst.processor.engine), 0);
        }
}

TEST (ProcessorMidi, TheSustainPedalAndOtherMessagesAreIgnored)
{
    Instrument inst;
    setPlain (inst.processor, "adsrOn", 1.0f);
    inst.run ({ { on (60), 0 } });
    // This has to be a copy. voice() returns a reference into the engine, which would show the
    // state after the next run, and comparing the ages would then prove nothing.
    const VoiceSlot before = inst.voice();
    inst.run ({ { juce::MidiMessage::controllerEvent (1, 64, 127), 10 },
                { juce::MidiMessage::controllerEvent (1, 121, 0), 20 },
                { juce::MidiMessage::pitchWheel (1, 0), 30 },
                { juce::MidiMessage::programChange (1, 5), 40 },
                { juce::MidiMessage::aftertouchChange (1, 60, 100), 50 },
                { off (60), 300 } });
    EXPECT_TRUE (inst.voice().releasing) << "the note-off is not held back by the pedal";
    EXPECT_EQ (inst.voice().age, before.age);
    EXPECT_EQ (activeVoiceCount (inst.processor.engine), 1);
}

TEST (ProcessorMidi, ABlockIsRenderedInStretchesBetweenItsEvents)
{
    Instrument inst;
    const float* out = inst.run ({ { on (60), 100 }, { on (72), 300 } });
    // This is 0.5 * 1.1 * 0.8 = 0.44, the level of one voice once its fade-in has finished.
    const float one = steady (0.5f, 1.1f);

    for (int j = 0; j < 100; ++j)
        ASSERT_EQ (out[j], 0.0f) << j;
    // The fade-in has 96 steps and its first sample is already at step one, so 0.44 / 96 is
    // expected here, not 0.
    EXPECT_NEAR (out[100], one / 96.0f, 1e-6f) << "the first note starts exactly at its event";
    EXPECT_NEAR (out[299], one, 1e-6f);
    // Note 72 reads two sample frames per output sample and its fade starts at 2/96, so the sum is
    // 0.44 + 0.0092, about 0.4492.
    EXPECT_NEAR (out[300], one + one * 2.0f / 96.0f, 1e-6f) << "the octave note starts exactly at its event";
    EXPECT_NEAR (out[511], 2.0f * one, 1e-6f);
    EXPECT_EQ (inst.voice (0).position, 512.0 - 100.0);
    // The octave voice has covered 2 * 212 = 424 frames, against 412 for the first voice.
    EXPECT_EQ (inst.voice (1).position, 2.0 * (512.0 - 300.0));

    // Events sharing a position act in their stored order with nothing between them.
    inst.run ({ { juce::MidiMessage::allSoundOff (1), 50 }, { on (62), 50 } });
    EXPECT_FALSE (inst.voice (2).killed);
    EXPECT_TRUE (inst.voice (2).active);
}

TEST (ProcessorOutput, VolumeSetsTheOutputGain)
{
    // The gain is 1.25 times the square of the volume: 0.5 gives 0.25 * 1.25 = 0.3125. Sample 400
    // is read below because the fade-in is over by then.
    const struct { float volume, outputGain; } cases[] = { { 0.0f, 0.0f }, { 0.8f, 0.8f }, { 1.0f, 1.25f }, { 0.5f, 0.3125f } };
    for (const auto& c : cases)
    {
        Instrument inst;
        setPlain (inst.processor, "volume", c.volume);
        const float* out = inst.run ({ { on (60), 0 } });
        EXPECT_NEAR (out[400], 0.5f * 1.1f * c.outputGain, 1e-6f) << c.volume;
        EXPECT_EQ (inst.buffer.getSample (1, 400), out[400]);
        if (c.volume == 0.0f)
        {
            EXPECT_EQ (inst.buffer.getMagnitude (0, blockSize), 0.0f);
        }
    }
}

// The effects never see a NaN (it would stay in their feedback for good), in either
// deliverable; only the plug-in clamps.
TEST (ProcessorOutput, ThePlugInClampsAndNeitherDeliverablePassesNonFiniteSamples)
{
    // Full level, full volume: 1.1 * 1.25 above full scale; NaN in the sample's second half.
    const auto sample = makeSample (4000, 48000.0, 1, [] (int, int i) {
        // The first block plays frames 0 to 511 and the second 512 to 1023, so index 500 of the
        // second block falls on frame 1012, which is NaN.
        return i < 1000 ? 1.0f : std::numeric_limits<float>::quiet_NaN();
    });
    for (bool plugIn : { true, false })
    {
        Instrument inst (plugIn, sample);
        setPlain (inst.processor, "volume", 1.0f);
        const float* out = inst.run ({ { on (60), 0 } });
        const float* second = nullptr;
        if (plugIn)
        {
            // The unclamped level is 1.1 * 1.25 = 1.375.
            EXPECT_EQ (out[400], 1.0f);
            EXPECT_GT (out[50], 0.0f);
            // Sample 50 is still in the fade-in, at about 51/96 * 1.375 = 0.73, so the clamp has
            // nothing to do there.
            EXPECT_LT (out[50], 1.0f) << "inside the range: untouched";
            second = inst.run ({});
            EXPECT_EQ (second[500], 0.0f) << "NaN becomes 0";
        }
        else
        {
            EXPECT_NEAR (out[400], 1.1f * 1.25f, 1e-6f);
            second = inst.run ({});
            EXPECT_EQ (second[500], 0.0f) << "dropped before the effects";
        }
    }
}
