#pragma once

#include "voices/SamplerEngine.h"

#include <functional>
#include <memory>
#include <vector>

// Small fixtures for the engine's tests: hand-built samples and a renderer that
// collects the output of many segments.
namespace enginetest
{
inline std::shared_ptr<SampleData> makeSample (int frames, double rate, int channels,
                                               const std::function<float (int channel, int frame)>& value)
{
    auto s = std::make_shared<SampleData>();
    s->audio.setSize (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            s->audio.setSample (ch, i, value (ch, i));
    s->sampleRate = rate;
    s->hasPitch = false; // plays at root 60 whatever the folding
    s->rootMidi = 60.0;
    s->name = "test";
    return s;
}

// Every frame holds the same value: the output is the voice's gain times that value.
inline std::shared_ptr<SampleData> constantSample (int frames, float value = 1.0f, double rate = 48000.0)
{
    return makeSample (frames, rate, 1, [value] (int, int) { return value; });
}

// Frame i holds i: interpolation makes the output reveal the read position.
inline std::shared_ptr<SampleData> rampSample (int frames, double rate = 48000.0)
{
    return makeSample (frames, rate, 1, [] (int, int i) { return (float) i; });
}

struct Rendered
{
    std::vector<float> left, right;
    float operator[] (size_t i) const { return left[i]; }
    size_t size() const { return left.size(); }
};

// Renders numSamples output samples in segments of at most blockSize.
inline Rendered render (SamplerEngine& engine, int numSamples, int blockSize = 512)
{
    Rendered out;
    out.left.assign ((size_t) numSamples, 0.0f);
    out.right.assign ((size_t) numSamples, 0.0f);
    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        const int n = std::min (blockSize, numSamples - pos);
        engine.renderVoices (out.left.data() + pos, out.right.data() + pos, n);
    }
    return out;
}

inline int activeVoiceCount (const SamplerEngine& engine)
{
    int n = 0;
    for (int i = 0; i < SamplerEngine::numVoices; ++i)
        n += engine.voice (i).active ? 1 : 0;
    return n;
}

// The parameter defaults, with the envelope on or off and no glide.
inline VoiceParams baseParams (bool adsrOn)
{
    VoiceParams p;
    p.adsrOn = adsrOn;
    return p;
}
} // namespace enginetest
