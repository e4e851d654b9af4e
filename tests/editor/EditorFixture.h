#pragma once

#include "TonvaleEditor.h"

#include <gtest/gtest.h>

// A processor without sanitising and its editor. The editor's web view never starts
// here: the message loop does not run, so its delayed set-up never comes.
struct EditorFixture : ::testing::Test
{
    TonvaleProcessor processor { false };
    TonvaleEditor editor { processor };

    float raw (const char* id) const { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    void setPlain (const char* id, float plain)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Hands the engine a record as a load would, so the next state sees a new generation.
    void handOver (std::shared_ptr<SampleData> record)
    {
        processor.engine.setSample (std::move (record));
        ++processor.sampleGeneration;
    }
};

inline juce::var parse (const char* json) { return juce::JSON::parse (juce::String::fromUTF8 (json)); }

// A short sine tone as the bytes of a WAV file.
inline juce::MemoryBlock makeWavBytes (double seconds = 0.25, double sampleRate = 44100.0)
{
    const int n = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> tone (1, n);
    for (int i = 0; i < n; ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / sampleRate));
    juce::MemoryBlock bytes;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (tone, 0, n);
    }
    return bytes;
}
