#pragma once

#include "HeldNoteStack.h"
#include "VoiceParams.h"
#include "sample/SampleData.h"

#include <array>
#include <cstdint>

// Envelope stages of a voice; -1 appears only in the snapshot (nothing sounds).
namespace EnvelopeStage
{
enum : int { idle = -1, attack = 0, decay = 1, sustain = 2, release = 3, kill = 4 };
}

struct PlaybackSnapshot
{
    int stage = EnvelopeStage::idle;
    float frac = 0.0f;
    float level = 0.0f;
    float playPos = -1.0f;
};

struct VoiceSlot
{
    bool active = false;
    bool releasing = false;
    bool killed = false;
    bool hasPlayed = false;
    int note = -1;
    float velocity = 0.8f;
    float velocityGain = 0.83f;
    double position = 0.0;
    double currentRatio = 1.0;
    double targetRatio = 1.0;
    int stage = EnvelopeStage::attack;
    double stageTime = 0.0;
    // The walk's fixed points: the stage clock counts samples since the stage began,
    // and while the read position's advance holds still it counts samples from an
    // anchor, so that each sample's time and position come from one multiply-add
    // whatever the blocks the host cuts. anchored goes false when the advance moves.
    double stageSamples = 0.0;
    bool anchored = false;
    double anchorPosition = 0.0;
    double anchorAdvance = 0.0;
    double anchorSamples = 0.0;
    float level = 0.0f;
    float releaseStartLevel = 1.0f;
    std::uint64_t age = 0;
};

// The 24 voices, mono mode's held-note stack and the sample hand-over.
//
// Threads:
// - Audio thread: the note calls, renderVoices and publishSnapshot, with voices,
//   heldNotes, params, ageCounter and currentSample (which it changes only under
//   sampleLock, so that liveSampleBytes may read it there). prepare and sampleRate
//   belong to it too: the host prepares only while no block runs.
// - Message thread (or the host's state thread): setSample, releaseRetiredSample and
//   liveSampleBytes.
// - Any thread, under sampleLock: pendingSample, resetPending and retiredSample;
//   under snapshotLock: snapshot. copyPendingSample and copySnapshot read them so.
class SamplerEngine
{
public:
    static constexpr int numVoices = 24;

    SamplerEngine();

    void prepare (double newSampleRate);

    void triggerNote (int note, float velocity);
    void releaseNote (int note);
    void killAllVoices();

    int chooseVoice() const;
    void assignVoice (int index, int note, float velocity, double ratio, double glideFrom);
    double pitchRatioForNote (int note, const SampleData& sample) const;

    // Message thread (or the host's state thread): hands over a new sample, or none.
    void setSample (SampleDataPtr sample);

    // Message thread: frees the sample that the audio thread stopped playing, if any.
    void releaseRetiredSample();

    // Bytes of audio held by the samples that the engine keeps alive: the one handed
    // over, the one playing and the one waiting to be freed.
    std::int64_t liveSampleBytes() const;

    void renderVoices (float* left, float* right, int numSamples);
    void publishSnapshot (int stage, float frac, float level, float playPos);

    // Readers for the editor: copies taken under the engine's spin locks.
    SampleDataPtr copyPendingSample() const;
    PlaybackSnapshot copySnapshot() const;

    // Test access to audio-thread state (never used across threads).
    const VoiceSlot& voice (int index) const { return voices[(size_t) index]; }
    const HeldNoteStack& heldNoteStack() const { return heldNotes; }

private:
    // Applies a raised reset request and makes the pending sample current; caller
    // holds sampleLock.
    void takePendingSampleLocked();
    void applyPendingReset();
    void startRelease (VoiceSlot& v);

public:
    double sampleRate = 44100.0;

private:
    std::array<VoiceSlot, numVoices> voices {};
    HeldNoteStack heldNotes;

public:
    VoiceParams params; // replaced by the audio callback once per block

private:
    std::uint64_t ageCounter = 0;
    mutable juce::SpinLock sampleLock;
    SampleDataPtr pendingSample;
    bool resetPending = false;
    // The sample that the audio thread stopped playing. Parked here under sampleLock
    // and released on the message thread by releaseRetiredSample (or the next
    // setSample, or the destructor), so that the audio thread never frees a sample's
    // memory.
    SampleDataPtr retiredSample;
    SampleDataPtr currentSample;
    mutable juce::SpinLock snapshotLock;
    PlaybackSnapshot snapshot;
};
