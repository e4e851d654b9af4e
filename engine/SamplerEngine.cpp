/*
 * Hands samples and playback snapshots across threads, each behind its own spin lock. setSample
 * leaves a sample in pendingSample and raises resetPending; renderVoices publishes a snapshot that
 * copySnapshot reads back whole.
 */
#include "SamplerEngine.h"

#include <utility>

SamplerEngine::SamplerEngine()
{
    // Reserved up front, so that holding up to 128 notes needs no further allocation.
    heldNotes.ensureStorageAllocated (128);
}

void SamplerEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Every slot goes back to its default state, so no voice carries on from the old sample rate;
    // the pending sample stays.
    for (auto& v : voices)
        v = VoiceSlot {};
}

void SamplerEngine::triggerNote (int, float) {}
void SamplerEngine::releaseNote (int) {}
void SamplerEngine::killAllVoices() {}
int SamplerEngine::chooseVoice() const { return 0; }
void SamplerEngine::assignVoice (int, int, float, double, double) {}
double SamplerEngine::pitchRatioForNote (int, const SampleData&) const { return 1.0; }

void SamplerEngine::setSample (SampleDataPtr sample)
{
    SampleDataPtr previous; // released after the lock, so a large sample is never freed under it
    {
        const juce::SpinLock::ScopedLockType lock (sampleLock);
        previous = std::exchange (pendingSample, std::move (sample));
        // Set under the same lock as the swap, so that a holder of sampleLock sees the new sample
        // and the flag together. A null sample takes the same path.
        resetPending = true;
    }
}

void SamplerEngine::takePendingSampleLocked() {}

void SamplerEngine::renderVoices (float*, float*, int)
{
    publishSnapshot (EnvelopeStage::idle, 0.0f, 0.0f, -1.0f);
}

void SamplerEngine::publishSnapshot (int stage, float frac, float level, float playPos)
{
    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    snapshot = { stage, frac, level, playPos };
}

SampleDataPtr SamplerEngine::copyPendingSample() const
{
    const juce::SpinLock::ScopedLockType lock (sampleLock);
    // The return value is copied before the lock is released.
    return pendingSample;
}

PlaybackSnapshot SamplerEngine::copySnapshot() const
{
    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    return snapshot;
}
