#pragma once

#include "Parameters.h"
#include "SamplerEngine.h"

// Delay, reverb, saturation and filter, run in one of 24 orders after the voices.
class EffectChain
{
public:
    EffectChain();

    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    // One stretch of a block between two MIDI events: the voices, then the effects.
    void renderSegment (SamplerEngine& engine, juce::AudioBuffer<float>& buffer,
                        int startSample, int numSamples, const FxParams& fx);
};
