// Built and run under ThreadSanitizer (label "threaded"): the audio thread renders
// while a loader thread hands samples over and an editor thread copies what the
// state snapshot copies, or reads the host's tempo. Any race on the engine's or the
// processor's shared data is a TSan report.

#include "voices/EngineTestSupport.h"
#include "TonvaleProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

void setPlain (TonvaleProcessor& p, const char* id, float plain)
{
    auto* param = p.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

std::shared_ptr<SampleData> loadedSample (int round)
{
    const int frames = 2000 + (round % 7) * 3000;
    const int channels = 1 + round % 2;
    return enginetest::makeSample (frames, round % 3 == 0 ? 44100.0 : 48000.0, channels, [round] (int ch, int i) {
        return std::sin ((float) i * 0.01f * (float) (1 + round % 5 + ch));
    });
}

// A host whose tempo moves on with every block; asked on the audio thread only. The
// out-of-range tempos must never reach the processor.
constexpr std::array<double, 6> hostTempos { 90.0, 500.0, 123.456, 174.0, 10.0, 61.5 };

struct SteppingPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (hostTempos[step++ % hostTempos.size()]);
        return info;
    }

    mutable size_t step = 0;
};

bool inHostRange (double bpm) { return bpm > 20.0 && bpm < 400.0; }

bool tempoTheHostGave (double bpm)
{
    return std::any_of (hostTempos.begin(), hostTempos.end(), [bpm] (double t) { return inHostRange (t) && t == bpm; });
}

// The page's copy is a float.
bool pageTempoTheHostGave (float bpm)
{
    return std::any_of (hostTempos.begin(), hostTempos.end(),
                        [bpm] (double t) { return inHostRange (t) && (float) t == bpm; });
}
} // namespace

TEST (EngineThreads, RenderHandOverAndEditorCopiesRunTogether)
{
    TonvaleProcessor processor (true);
    processor.prepareToPlay (48000.0, 256);
    setPlain (processor, "adsrOn", 1.0f);
    setPlain (processor, "glideOn", 1.0f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, handOvers { 0 }, copies { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int note = 36;
        while (! stop.load())
        {
            midi.clear();
            for (int k = 0; k < 6; ++k)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1 + k % 16, note, (juce::uint8) (40 + k * 10)), k * 40);
                midi.addEvent (juce::MidiMessage::noteOff (1, note - 12), k * 40 + 7);
                note = note >= 96 ? 36 : note + 5;
            }
            if (blocks.load() % 50 == 49)
                midi.addEvent (juce::MidiMessage::allNotesOff (3), 200);
            processor.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    std::thread loader ([&] {
        int round = 0;
        while (! stop.load())
        {
            // Built on this thread, as a load decodes and analyses on its own thread.
            processor.engine.setSample (round % 5 == 4 ? SampleDataPtr {} : SampleDataPtr (loadedSample (round)));
            ++round;
            handOvers.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    std::thread editor ([&] {
        int tick = 0;
        while (! stop.load())
        {
            // What the 30 Hz state snapshot reads: the pending record and its audio,
            // then the playback snapshot, never both locks at once.
            if (const auto sample = processor.engine.copyPendingSample())
            {
                float peak = 0.0f;
                for (int ch = 0; ch < sample->audio.getNumChannels(); ++ch)
                    peak = std::max (peak, sample->audio.getMagnitude (ch, 0, sample->audio.getNumSamples()));
                EXPECT_LE (peak, 1.0f);
            }
            const auto snap = processor.engine.copySnapshot();
            EXPECT_GE (snap.stage, -1);
            EXPECT_LE (snap.stage, 4);
            EXPECT_GE (snap.frac, 0.0f);
            EXPECT_LE (snap.frac, 1.0f);
            if (snap.stage == -1)
            {
                EXPECT_EQ (snap.playPos, -1.0f);
            }

            // Page notes and parameter changes arrive from this thread too.
            processor.keyboardState.noteOn (1, 48 + tick % 24, 0.7f);
            processor.keyboardState.noteOff (1, 48 + (tick + 12) % 24, 0.0f);
            if (tick % 20 == 0)
                setPlain (processor, "mono", (tick / 20) % 2 == 0 ? 1.0f : 0.0f);
            ++tick;
            copies.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    const auto until = Clock::now() + std::chrono::seconds (3);
    while (Clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    stop.store (true);
    audio.join();
    loader.join();
    editor.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (handOvers.load(), 100);
    EXPECT_GT (copies.load(), 100);
}

TEST (EngineThreads, TempoInUseIsReadWhileBlocksTakeTheHostTempo)
{
    TonvaleProcessor processor (true);
    SteppingPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 128);
    setPlain (processor, "dlyOn", 1.0f);
    setPlain (processor, "dlySync", 1.0f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, reads { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            processor.processBlock (buffer, midi);
            blocks.fetch_add (1);
        }
    });

    std::thread editor ([&] {
        while (! stop.load())
        {
            const double inUse = processor.getTempoInUse();
            const float forPage = processor.hostBpm.load();
            EXPECT_TRUE (inUse == 140.0 || tempoTheHostGave (inUse)) << inUse;
            EXPECT_TRUE (forPage == 0.0f || pageTempoTheHostGave (forPage)) << forPage;
            reads.fetch_add (1);
        }
    });

    const auto until = Clock::now() + std::chrono::seconds (1);
    while (Clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    stop.store (true);
    audio.join();
    editor.join();
    processor.setPlayHead (nullptr);

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (reads.load(), 100);
    EXPECT_TRUE (tempoTheHostGave (processor.getTempoInUse()));
}
