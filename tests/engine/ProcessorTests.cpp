/*
 * Checks the processor from the host's side: fixed answers, bus layouts, tempo, blocks without
 * samples, saved state and the choice of sanitising. Parameters are written as plain values
 * through the normalising setter and read back from the value tree's raw values. The tempo checks
 * run a short block after each change to the play head, since the tempo is taken up during
 * processing. The state checks pass a binary block from one processor to another, some of them
 * editing it as XML in between. The last test changes a process-wide JUCE setting and has to put
 * it back.
 */
#include "TonvaleProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Separates two kinds of missing tempo: hasPosition false gives no position at all, while an empty
// tempo gives a position that carries no BPM. The processor is handed a bare pointer, so the test
// detaches the play head once it is done with it.
struct FixedPlayHead final : juce::AudioPlayHead
{
    juce::Optional<double> tempo;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setBpm (tempo);
        return info;
    }
};

void processOnce (TonvaleProcessor& p, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

void setPlain (TonvaleProcessor& p, const char* id, float plain)
{
    auto* param = p.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// The raw value is already in the parameter's own units, so it compares directly with what
// setPlain was given.
float plain (TonvaleProcessor& p, const char* id) { return p.valueTreeState.getRawParameterValue (id)->load(); }
} // namespace

TEST (Processor, FixedAnswers)
{
    TonvaleProcessor p (false);
    EXPECT_EQ (p.getName(), "Tonvale Sampler");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 4.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.supportsMPE());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default"); // a program list must not hold an unnamed program
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.sampleGeneration.load(), 0);
    EXPECT_EQ (p.getSamplePath(), "");
    EXPECT_EQ (p.getSampleName(), "");
}

TEST (Processor, OnlyAStereoMainOutputIsSupported)
{
    TonvaleProcessor p (false);
    // The input has no influence: none, mono and stereo are all accepted as long as the output is
    // stereo.
    const struct { juce::AudioChannelSet in, out; bool ok; } cases[] = {
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // A disabled input is left out of the layout, which gives no input bus. A disabled output
        // is still added below, as a bus with no channels, and has to be refused.
        if (! c.in.isDisabled())
            layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.ok) << c.out.getDescription();
    }
}

TEST (Processor, HostTempoIsTakenOnlyStrictlyBetween20And400)
{
    TonvaleProcessor p (false);
    p.prepareToPlay (48000.0, 512);
    FixedPlayHead head;
    p.setPlayHead (&head);

    processOnce (p);
    EXPECT_DOUBLE_EQ (p.getTempoInUse(), 140.0) << "position without a tempo";
    EXPECT_FLOAT_EQ (p.hostBpm.load(), 0.0f);

    // The rows build on each other, because a refused tempo leaves the last accepted one in use.
    // 19.0 therefore expects 399.9 from the row before it, and NaN expects 120. The two limits
    // themselves are refused, so the starting value of 140 survives the first two rows.
    const struct { double tempo; double inUse; } steps[] = {
        { 20.0, 140.0 }, { 400.0, 140.0 }, { 20.5, 20.5 }, { 399.9, 399.9 }, { 19.0, 399.9 }, { 120.0, 120.0 },
        { std::numeric_limits<double>::quiet_NaN(), 120.0 },
    };
    for (const auto& s : steps)
    {
        head.tempo = s.tempo;
        processOnce (p);
        EXPECT_DOUBLE_EQ (p.getTempoInUse(), s.inUse) << s.tempo;
        // hostBpm stays 0 until a tempo has been accepted. No row sends 140, so 140 in use means
        // that only the default applies.
        EXPECT_FLOAT_EQ (p.hostBpm.load(), s.inUse == 140.0 ? 0.0f : (float) s.inUse) << s.tempo;
    }

    head.hasPosition = false;
    processOnce (p);
    EXPECT_DOUBLE_EQ (p.getTempoInUse(), 120.0) << "a host that stops reporting keeps the last tempo";

    p.setPlayHead (nullptr);
    processOnce (p);
    EXPECT_DOUBLE_EQ (p.getTempoInUse(), 120.0);
    setPlain (p, "dlySync", 1.0f);
    setPlain (p, "dlyDiv", 1.0f);
    // At 120 BPM a beat lasts 0.5 s, and division 1 gives half a beat. This also shows that the
    // synced delay uses the tempo kept after the play head has gone.
    EXPECT_FLOAT_EQ (p.readFxParams().delaySeconds, 0.25f);
}

// A host may call with a block of no samples. Nothing is rendered then, but its events
// are acted on: a note-on there (with the demo still waiting to be taken) sounds from
// the next block exactly as if it had come at that block's start.
TEST (Processor, ANoteInAZeroLengthBlockSoundsFromTheNextBlock)
{
    constexpr int blockSize = 256;
    const auto run = [] (bool viaEmptyBlock)
    {
        TonvaleProcessor p (true);
        p.prepareToPlay (44100.0, blockSize);
        p.loadDemoSample();
        juce::MidiBuffer note;
        note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (viaEmptyBlock)
        {
            juce::AudioBuffer<float> empty (2, 0);
            p.processBlock (empty, note);
            // Without this the same note-on would be sent again with the full block, and the two
            // runs would no longer be comparable.
            note.clear();
            int sounding = 0;
            for (int v = 0; v < SamplerEngine::numVoices; ++v)
                sounding += p.engine.voice (v).active && p.engine.voice (v).note == 60 ? 1 : 0;
            EXPECT_EQ (sounding, 1) << "the note was taken";
            EXPECT_EQ (p.engine.copySnapshot().stage, EnvelopeStage::idle) << "and nothing was rendered";
        }
        juce::AudioBuffer<float> buffer (2, blockSize);
        p.processBlock (buffer, note);
        return buffer;
    };
    const auto late = run (true), direct = run (false);
    // Two silent buffers would also be equal, so the direct run must first prove audible.
    EXPECT_GT (direct.getMagnitude (0, blockSize), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (late.getSample (ch, i), direct.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (ProcessorState, RoundTripKeepsEveryValueAndThePath)
{
    TonvaleProcessor a (false);
    setPlain (a, "attack", 1.25f);
    setPlain (a, "satMode", 3.0f);
    setPlain (a, "fxOrder", 21.0f);
    setPlain (a, "mono", 1.0f);
    setPlain (a, "sampleStart", 0.3f);

    juce::MemoryBlock block;
    a.getStateInformation (block);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_TRUE (xml->hasAttribute ("samplePath"));
    EXPECT_EQ (xml->getStringAttribute ("samplePath"), "");
    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
    }
    // Saving writes one PARAM per parameter, so adding or removing a parameter changes this count.
    EXPECT_EQ (params, 49);

    TonvaleProcessor b (false);
    b.setStateInformation (block.getData(), (int) block.getSize());
    for (auto* param : a.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        EXPECT_FLOAT_EQ (plain (b, id.toRawUTF8()), plain (a, id.toRawUTF8())) << id;
    }
    // Comparing a with b alone would also pass if setPlain had changed nothing. The tolerance
    // allows for the trip through the normalised range.
    EXPECT_NEAR (plain (b, "attack"), 1.25f, 1.0e-4f);
    EXPECT_FLOAT_EQ (plain (b, "sampleStart"), 0.3f) << "no sample file: the region stays as saved";
    EXPECT_EQ (b.sampleGeneration.load(), 0);
}

TEST (ProcessorState, UnreadableOrForeignStatesAreIgnored)
{
    TonvaleProcessor p (false);
    setPlain (p, "attack", 0.7f);

    juce::MemoryBlock foreign;
    // This is a well-formed binary state holding a valid id, with only the root tag wrong. If the
    // tag were not checked, attack would become 1.9.
    juce::XmlElement other ("SOMETHING");
    auto* child = other.createNewChildElement ("PARAM");
    child->setAttribute ("id", "attack");
    child->setAttribute ("value", 1.9);
    juce::AudioProcessor::copyXmlToBinary (other, foreign);

    const char garbage[] = "not a state at all";
    p.setStateInformation (foreign.getData(), (int) foreign.getSize());
    p.setStateInformation (garbage, (int) sizeof (garbage));
    p.setStateInformation (nullptr, 0);
    EXPECT_NEAR (plain (p, "attack"), 0.7f, 1.0e-4f);
}

TEST (ProcessorState, MissingOrRelativeSamplePathLoadsNothing)
{
    for (const char* path : { "/no/such/file.wav", "relative/path.wav", "" })
    {
        TonvaleProcessor a (false);
        juce::MemoryBlock block;
        a.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        xml->setAttribute ("samplePath", path);
        block.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

        TonvaleProcessor b (false);
        b.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (b.sampleGeneration.load(), 0) << path;
        // A path that could not be loaded is not kept either.
        EXPECT_EQ (b.getSamplePath(), "") << path;
    }
}

TEST (Sanitising, NonFiniteBecomesZeroAndTheRestIsClamped)
{
    float s[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), 1.5f, -3.0f, 0.25f, -1.0f, 1.0f };
    // Infinity becomes 0 and not 1, so the test for finite values has to come before the clamp.
    const float expected[] = { 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.25f, -1.0f, 1.0f };
    sanitiseSamples (s, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (s[i], expected[i]) << i;
}

TEST (Sanitising, ChosenByTheWrapperThatCreatesTheProcessor)
{
    EXPECT_TRUE (TonvaleProcessor (true).sanitisesAudio());
    EXPECT_FALSE (TonvaleProcessor (false).sanitisesAudio());

    // The default constructor takes its choice from this JUCE global, which stands in here for the
    // wrapper that a real build would set.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    EXPECT_FALSE (TonvaleProcessor().sanitisesAudio());
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST3;
    EXPECT_TRUE (TonvaleProcessor().sanitisesAudio());
    // The setting outlives the test, so it is put back for processors that later tests construct
    // by default.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
}
