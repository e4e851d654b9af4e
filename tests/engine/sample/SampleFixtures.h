#pragma once

#include "TonvaleProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

// Audio fixtures made in the tests with JUCE's writers, and small helpers around
// the processor's sample state.
namespace fixtures
{
// A buffer of the given shape whose sample k of channel ch is value (ch, k).
inline juce::AudioBuffer<float> makeAudio (int channels, int length, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> audio (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int k = 0; k < length; ++k)
            audio.setSample (ch, k, value (ch, k));
    return audio;
}

// The file bytes of the audio written by one of JUCE's writers.
inline juce::MemoryBlock encode (juce::AudioFormat&& format, const juce::AudioBuffer<float>& audio, double rate,
                                 int bits, int quality = 0)
{
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate,
                                    (unsigned int) audio.getNumChannels(), bits, {}, quality));
        if (writer == nullptr)
        {
            ADD_FAILURE() << "no " << format.getFormatName() << " writer";
            return {};
        }
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}

inline juce::MemoryBlock wav (const juce::AudioBuffer<float>& audio, double rate = 44100.0, int bits = 32)
{
    return encode (juce::WavAudioFormat(), audio, rate, bits);
}

// A 440 Hz sine after 50 ms of silence, seconds long in all, at amplitude 0.5 in the left
// channel and 0.25 in the right one.
inline juce::AudioBuffer<float> toneAudio (int channels, double rate, double seconds = 0.5)
{
    const int lead = (int) (0.05 * rate);
    return makeAudio (channels, (int) (seconds * rate), [=] (int ch, int k) {
        return k < lead ? 0.0f
                        : (ch == 0 ? 0.5f : 0.25f)
                              * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (k - lead) / rate);
    });
}

inline juce::File fixtureFile (const char* name) { return juce::File (TONVALE_FIXTURES_DIR).getChildFile (name); }

inline juce::MemoryBlock fixtureBytes (const char* name)
{
    juce::MemoryBlock bytes;
    fixtureFile (name).loadFileAsData (bytes);
    return bytes;
}

// A folder of its own under the system's temporary folder, removed afterwards.
struct TempFolder
{
    // mkdtemp picks and creates the name in one step: CTest runs many test processes at
    // once, and a name checked first and created after can be taken by another of them
    // in between (whose destructor then removed this test's files).
    juce::File folder = [] {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("tonvale-sample-tests-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary folder");
        return juce::File (pattern);
    }();
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
};

inline void setPlain (TonvaleProcessor& p, const char* id, float plain)
{
    auto* param = p.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline float plain (const TonvaleProcessor& p, const char* id)
{
    return p.valueTreeState.getRawParameterValue (id)->load();
}

// Everything a failed load must leave alone.
struct SampleState
{
    SampleDataPtr sample;
    juce::String path, name;
    float region[4];
    int generation;

    static SampleState of (const TonvaleProcessor& p)
    {
        return { p.engine.copyPendingSample(), p.getSamplePath(), p.getSampleName(),
                 { plain (p, "sampleStart"), plain (p, "sampleEnd"), plain (p, "fadeIn"), plain (p, "fadeOut") },
                 p.sampleGeneration.load() };
    }

    bool operator== (const SampleState& o) const
    {
        return sample == o.sample && path == o.path && name == o.name && region[0] == o.region[0]
               && region[1] == o.region[1] && region[2] == o.region[2] && region[3] == o.region[3]
               && generation == o.generation;
    }
};

inline void moveRegion (TonvaleProcessor& p)
{
    setPlain (p, "sampleStart", 0.2f);
    setPlain (p, "sampleEnd", 0.7f);
    setPlain (p, "fadeIn", 120.0f);
    setPlain (p, "fadeOut", 300.0f);
}

// Invariants of every filled record.
inline void expectConsistent (const SampleData& s, int decodedLength)
{
    EXPECT_LE (0, s.onset);
    EXPECT_LE (s.onset, s.contentEnd);
    EXPECT_LE (s.contentEnd, s.audio.getNumSamples());
    EXPECT_GE (s.removedSamples, 0);
    if (decodedLength >= 0)
    {
        EXPECT_EQ (s.audio.getNumSamples() + s.removedSamples, decodedLength);
    }
    EXPECT_LE (s.audio.getNumChannels(), 2);
}
} // namespace fixtures
