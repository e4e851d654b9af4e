// The audio thread must never touch the heap. This binary replaces the global
// allocation functions (CountingAllocator.cpp) and counts every heap call that
// processBlock makes on the audio thread during a busy run.

#include "CountingAllocator.h"
#include "voices/EngineTestSupport.h"
#include "TonvaleProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
void setPlain (TonvaleProcessor& p, const char* id, float plain)
{
    auto* param = p.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

std::shared_ptr<SampleData> handOverSample (int round)
{
    // Long enough that notes overlap, of both channel counts and two rates.
    const int frames = 24000 + (round % 4) * 12000;
    return enginetest::makeSample (frames, round % 2 ? 44100.0 : 48000.0, 1 + round % 2,
                                   [] (int ch, int i) { return 0.5f * std::sin ((float) i * (0.02f + 0.01f * (float) ch)); });
}

// One block's worth of MIDI: a storm of note-ons past the 24 voices, note-offs,
// velocity-0 note-ons, ignored messages (a long SysEx among them) and now and then
// all-notes-off.
void fillStorm (juce::MidiBuffer& midi, int block, int blockSize)
{
    midi.clear();
    for (int k = 0; k < 30; ++k)
    {
        const int note = 21 + (block * 7 + k * 5) % 88;
        const int at = (k * blockSize) / 30;
        midi.addEvent (juce::MidiMessage::noteOn (1 + k % 16, note, (juce::uint8) (1 + (k * 13) % 127)), at);
        if (k % 3 == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 21 + (block * 7 + (k + 4) * 5) % 88), at + 1);
        if (k % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (2, note, (juce::uint8) 0), at + 2);
    }
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 5);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 6);
    // A long system-exclusive message: too big for juce::MidiMessage's inline storage.
    static const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0xf7 };
    midi.addEvent (sysex, (int) sizeof (sysex), 7);
    if (block % 37 == 36)
        midi.addEvent (juce::MidiMessage::allNotesOff (5), blockSize / 2);
    if (block % 53 == 52)
        midi.addEvent (juce::MidiMessage::allSoundOff (10), blockSize / 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), blockSize + 40); // past the end
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), -3);             // before the start
}
} // namespace

TEST (AudioThreadAllocations, BusyRunAllocatesAndFreesNothingInsideProcessBlock)
{
    constexpr int blockSize = 512;
    TonvaleProcessor processor (true);
    processor.prepareToPlay (48000.0, blockSize);
    for (const char* id : { "dlyOn", "revOn", "satOn", "fltOn", "adsrOn", "glideOn" })
        setPlain (processor, id, 1.0f);
    setPlain (processor, "release", 1.5f);
    setPlain (processor, "sustain", 0.7f);
    setPlain (processor, "curveA", 0.5f);
    setPlain (processor, "curveR", -0.5f);
    processor.engine.setSample (handOverSample (0));

    std::atomic<bool> stop { false };
    std::atomic<int> handOvers { 0 };
    std::thread loader ([&] {
        for (int round = 1; ! stop.load(); ++round)
        {
            processor.engine.setSample (round % 6 == 5 ? SampleDataPtr {} : SampleDataPtr (handOverSample (round)));
            handOvers.fetch_add (1);
            processor.keyboardState.noteOn (1, 40 + round % 40, 0.6f);
            processor.keyboardState.noteOff (1, 40 + (round + 20) % 40, 0.0f);
            (void) processor.engine.copyPendingSample();
            (void) processor.engine.copySnapshot();
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }
    });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (16384); // room for the storm plus the page notes that processBlock merges in

    long allocations = 0, frees = 0;
    int mostVoices = 0;
    int blocksWithAFullEngine = 0;
    for (int block = 0; block < 3000; ++block)
    {
        // Parameter changes come from the host between blocks.
        if (block % 100 == 0)
            setPlain (processor, "mono", (block / 100) % 2 == 1 ? 1.0f : 0.0f);
        if (block % 70 == 0)
            setPlain (processor, "legato", (block / 70) % 2 == 1 ? 1.0f : 0.0f);
        if (block % 250 == 0)
            setPlain (processor, "adsrOn", (block / 250) % 2 == 0 ? 1.0f : 0.0f);
        if (block % 130 == 0)
            setPlain (processor, "dlySync", (block / 130) % 2 == 1 ? 1.0f : 0.0f);
        if (block % 90 == 0)
            setPlain (processor, "fxOrder", (float) ((block / 90) % 24));

        fillStorm (midi, block, blockSize);

        alloccount::begin();
        processor.processBlock (buffer, midi);
        const auto counts = alloccount::end();
        allocations += counts.allocations;
        frees += counts.frees;

        const int voices = enginetest::activeVoiceCount (processor.engine);
        mostVoices = std::max (mostVoices, voices);
        blocksWithAFullEngine += voices == SamplerEngine::numVoices ? 1 : 0;
        if (block % 50 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1)); // let hand-overs land between blocks
    }
    stop.store (true);
    loader.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0) << "a replaced sample must not be freed on the audio thread";

    // The run was as busy as it claims.
    EXPECT_EQ (mostVoices, SamplerEngine::numVoices);
    EXPECT_GT (blocksWithAFullEngine, 100);
    EXPECT_GT (handOvers.load(), 20);
}

// The counter itself must see what it is meant to catch, on the counting thread only.
TEST (AudioThreadAllocations, CounterSeesNewMallocAndJuceArrayGrowth)
{
    // Volatile pointers keep the compiler from pairing up and removing the calls.
    alloccount::begin();
    int* volatile p = new int (3);
    delete p;
    void* volatile m = std::malloc (16);
    std::free (m);
    juce::Array<int> grown;
    grown.add (1);
    const auto counts = alloccount::end();
    EXPECT_GE (counts.allocations, 3);
    EXPECT_GE (counts.frees, 2);

    alloccount::begin();
    std::thread other ([] {
        for (int k = 0; k < 1000; ++k)
        {
            int* volatile q = new int (k);
            delete q;
        }
    });
    other.join();
    EXPECT_LT (alloccount::end().allocations, 10) << "only the thread's own creation may count";
}
