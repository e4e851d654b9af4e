#include "SamplerEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// A voice that sounds a note and still answers to its key.
bool holdsNote (const VoiceSlot& v, int note) noexcept
{
    return v.active && v.note == note && ! v.releasing;
}
} // namespace

SamplerEngine::SamplerEngine() = default;

void SamplerEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& v : voices)
        v = VoiceSlot {};
}

double SamplerEngine::pitchRatioForNote (int note, const SampleData& sample) const
{
    double root = sample.rootMidi;
    if (params.foldRoot)
    {
        const double k = std::floor ((double) (std::lround (root) - 48) / 12.0);
        root -= 12.0 * k;
    }
    if (! sample.hasPitch || ! params.autoTune)
        root = 60.0;
    return std::pow (2.0, ((double) note - ((double) params.rootShift + root) + (double) params.fine / 100.0) / 12.0);
}

void SamplerEngine::triggerNote (int note, float velocity)
{
    {
        const juce::SpinLock::ScopedLockType lock (sampleLock);
        takePendingSampleLocked();
    }
    if (currentSample == nullptr)
        return;

    const double ratio = pitchRatioForNote (note, *currentSample);

    if (params.mono)
    {
        auto& v = voices[0];
        const bool overlapping = ! heldNotes.isEmpty() && v.active && ! v.releasing;
        heldNotes.removeAllInstancesOf (note);
        heldNotes.add (note);

        if (overlapping)
        {
            // Legato: the sounding voice only changes its pitch target.
            v.note = note;
            v.targetRatio = ratio;
            return;
        }
        const double glideFrom = (params.glideOn && v.hasPlayed) ? v.currentRatio : -1.0;
        assignVoice (0, note, velocity, ratio, glideFrom);
        return;
    }

    int index = -1;
    for (int i = 0; i < numVoices; ++i)
    {
        if (holdsNote (voices[(size_t) i], note))
        {
            index = i;
            break;
        }
    }
    if (index < 0)
        index = chooseVoice();

    const auto& chosen = voices[(size_t) index];
    double glideFrom = -1.0;
    if (params.glideOn && chosen.hasPlayed && (! params.legato || (chosen.active && ! chosen.releasing)))
        glideFrom = chosen.currentRatio;
    assignVoice (index, note, velocity, ratio, glideFrom);
}

int SamplerEngine::chooseVoice() const
{
    for (int i = 0; i < numVoices; ++i)
        if (! voices[(size_t) i].active)
            return i;

    int oldest = 0;
    for (int i = 1; i < numVoices; ++i)
        if (voices[(size_t) i].age < voices[(size_t) oldest].age)
            oldest = i;
    return oldest;
}

void SamplerEngine::assignVoice (int index, int note, float velocity, double ratio, double glideFrom)
{
    auto& v = voices[(size_t) index];
    v.active = true;
    v.releasing = false;
    v.killed = false;
    v.hasPlayed = true;
    v.note = note;
    v.velocity = velocity;
    v.velocityGain = std::min (1.1f, 0.83f * std::pow (juce::jlimit (0.0f, 1.0f, velocity) / 0.787f, 1.4f));

    const double frames = currentSample != nullptr ? (double) currentSample->audio.getNumSamples() : 0.0;
    v.position = frames * (double) juce::jlimit (0.0f, 1.0f, params.sampleStart);

    v.targetRatio = ratio;
    v.currentRatio = glideFrom > 0.0 ? glideFrom : ratio;

    v.stageTime = 0.0;
    v.stageSamples = 0.0;
    v.anchored = false;
    if (params.adsrOn)
    {
        v.stage = EnvelopeStage::attack;
        v.level = 0.0f;
    }
    else
    {
        v.stage = EnvelopeStage::sustain;
        v.level = 1.0f;
    }

    ++ageCounter;
    v.age = ageCounter;
}

void SamplerEngine::startRelease (VoiceSlot& v)
{
    v.releaseStartLevel = v.level;
    v.stage = EnvelopeStage::release;
    v.stageTime = 0.0;
    v.stageSamples = 0.0;
    v.releasing = true;
}

void SamplerEngine::releaseNote (int note)
{
    if (params.mono)
    {
        heldNotes.removeAllInstancesOf (note);
        auto& v = voices[0];
        if (! holdsNote (v, note))
            return; // a held note that is not the sounding one only leaves the stack

        if (! heldNotes.isEmpty())
        {
            // Back to the newest key still held, without a retrigger.
            const int previous = heldNotes.getLast();
            v.note = previous;
            if (currentSample != nullptr)
                v.targetRatio = pitchRatioForNote (previous, *currentSample);
            if (! params.glideOn)
                v.currentRatio = v.targetRatio;
        }
        else if (params.adsrOn)
        {
            startRelease (v);
        }
        return;
    }

    if (! params.adsrOn)
        return; // without the envelope a note plays to the end of its region

    for (auto& v : voices)
        if (holdsNote (v, note))
            startRelease (v);
}

void SamplerEngine::killAllVoices()
{
    heldNotes.clearQuick();
    for (auto& v : voices)
    {
        if (! v.active || v.killed)
            continue;
        v.releaseStartLevel = v.level;
        v.stage = EnvelopeStage::kill;
        v.stageTime = 0.0;
        v.stageSamples = 0.0;
        v.releasing = true;
        v.killed = true;
    }
}

void SamplerEngine::setSample (SampleDataPtr sample)
{
    // Both are released after the lock: freeing a large sample must never hold it.
    SampleDataPtr previous;
    SampleDataPtr retired;
    {
        const juce::SpinLock::ScopedLockType lock (sampleLock);
        previous = std::exchange (pendingSample, std::move (sample));
        retired = std::move (retiredSample);
        resetPending = true;
    }
}

void SamplerEngine::releaseRetiredSample()
{
    SampleDataPtr retired;
    {
        const juce::SpinLock::ScopedLockType lock (sampleLock);
        retired = std::move (retiredSample);
    }
    // Freed here, after the lock.
}

std::int64_t SamplerEngine::liveSampleBytes() const
{
    const auto bytesOf = [] (const SampleData* s) {
        return s == nullptr ? std::int64_t { 0 }
                            : (std::int64_t) s->audio.getNumChannels() * s->audio.getNumSamples() * (std::int64_t) sizeof (float);
    };
    const juce::SpinLock::ScopedLockType lock (sampleLock);
    const SampleData* held[] = { pendingSample.get(), currentSample.get(), retiredSample.get() };
    std::int64_t total = 0;
    for (size_t i = 0; i < 3; ++i)
        if (std::find (held, held + i, held[i]) == held + i) // each record once
            total += bytesOf (held[i]);
    return total;
}

void SamplerEngine::applyPendingReset()
{
    // Voices stop without a fade; their other fields stay, so that the next
    // note can still glide from voice 0's last ratio.
    for (auto& v : voices)
        v.active = false;
    heldNotes.clearQuick();
    resetPending = false;
}

void SamplerEngine::takePendingSampleLocked()
{
    if (resetPending)
        applyPendingReset();
    if (currentSample == pendingSample)
        return;

    // Every change of pendingSample goes through setSample, which empties the
    // retired slot, so the slot is free here. Should it ever be taken, the older
    // sample is dropped on this thread rather than leaked.
    if (retiredSample == nullptr)
        retiredSample = std::move (currentSample);
    currentSample = pendingSample;
}

SampleDataPtr SamplerEngine::copyPendingSample() const
{
    const juce::SpinLock::ScopedLockType lock (sampleLock);
    return pendingSample;
}
