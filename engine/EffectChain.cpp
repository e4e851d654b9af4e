/*
 * Hands the engine write pointers into channels 0 and 1 at the stretch's first sample, so the
 * buffer needs at least two channels.
 */
#include "EffectChain.h"

EffectChain::EffectChain() = default;

void EffectChain::prepare (double, int) { reset(); }

void EffectChain::reset() {}

void EffectChain::renderSegment (SamplerEngine& engine, juce::AudioBuffer<float>& buffer,
                                 int startSample, int numSamples, const FxParams&)
{
    if (numSamples < 1)
        return;
    engine.renderVoices (buffer.getWritePointer (0, startSample), buffer.getWritePointer (1, startSample), numSamples);
}
