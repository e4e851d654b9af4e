#pragma once

#include "effects/EffectChain.h"
#include "Parameters.h"
#include "sample/SampleData.h"
#include "sample/FiniteSamples.h"
#include "voices/SamplerEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

// The instrument's audio processor: parameters, saved state, sample, engine and effects.
//
// Threads:
// - Audio thread (processBlock, takeHostTempo): blockEvents, effects and the engine's
//   voices (see SamplerEngine). prepareToPlay and releaseResources touch them too; a
//   host calls those only while no block runs.
// - Message thread, or the thread a host saves and restores state on: the sample
//   operations, get/setStateInformation, formatManager, sampleMemoryBudget, and the
//   value tree of valueTreeState; retiredSampleCollector's timer runs here.
// - Any thread: the parameters' raw values (atomics, looked up once in raw), bpm and
//   hostBpm (atomics that only the audio thread writes), sampleGeneration,
//   keyboardState (behind its own lock), samplePath and sampleName (under
//   sampleInfoLock), sanitise (fixed at construction) and prepared (an atomic).
class TonvaleProcessor : public juce::AudioProcessor
{
public:
    // Sanitising (non-finite samples to 0, everything clamped to [-1, 1]) is on for
    // the plug-in and off for the standalone program; this constructor decides from
    // the wrapper that creates the processor.
    TonvaleProcessor();
    explicit TonvaleProcessor (bool sanitiseAudio);
    ~TonvaleProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override; // defined with the editor
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    VoiceParams readVoiceParams() const;
    FxParams readFxParams() const;

    // Sample operations; they run on the calling thread, never on the audio thread.
    bool loadSampleFromFile (const juce::File& file);
    bool loadSampleFromMemory (const juce::MemoryBlock& bytes, const juce::String& name);
    void loadDemoSample();
    void clearSample();
    void resetSampleRegion();

    // Copies taken under sampleInfoLock.
    juce::String getSamplePath() const;
    juce::String getSampleName() const;

    bool sanitisesAudio() const noexcept { return sanitise; }

    // Loads that would hold more than this many bytes at once, together with the
    // samples still alive, are refused (see peakLoadBytes and liveSampleBytes).
    std::int64_t sampleMemoryBudget = defaultSampleMemoryBudget();

    // The tempo that synced delay times follow: the host's last valid one, else 140.
    // Safe to call from any thread.
    double getTempoInUse() const noexcept { return bpm.load (std::memory_order_relaxed); }

    std::atomic<int> sampleGeneration { 0 };
    juce::AudioProcessorValueTreeState valueTreeState;
    juce::MidiKeyboardState keyboardState;
    SamplerEngine engine;
    EffectChain effects;
    juce::AudioFormatManager formatManager;

private:
    // Decodes and analyses a reader's audio and makes it the sample; false (nothing
    // changed) when the loader refuses it.
    bool adoptDecodedSample (std::unique_ptr<juce::AudioFormatReader> reader, bool autoTrim,
                             const juce::String& name, const juce::String& path);
    void setSampleInfo (const juce::String& path, const juce::String& name);
    void takeHostTempo();

    juce::String samplePath;
    juce::String sampleName;
    juce::SpinLock sampleInfoLock;

    // Written by the audio thread only (takeHostTempo), read anywhere; relaxed, as
    // nothing else is published with it.
    std::atomic<double> bpm { 140.0 };
    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread stores the tempo");

public:
    // The host's tempo for the page; 0 until a host has given a valid one.
    std::atomic<float> hostBpm { 0.0f };

    // True from prepareToPlay to releaseResources: something plays the processor. In
    // the standalone program that is its audio device, so false there means silence.
    bool isPrepared() const noexcept { return prepared.load (std::memory_order_relaxed); }

private:
    const bool sanitise;
    std::atomic<bool> prepared { false };

    // The block's channel messages and the page's notes; room for thousands of
    // events, so that a busy block does not grow it on the audio thread.
    static constexpr size_t blockEventBytes = 64 * 1024;
    juce::MidiBuffer blockEvents;

    // Frees the sample that the audio thread parked, on the message thread and soon
    // after it was parked.
    struct RetiredSampleCollector;
    std::unique_ptr<RetiredSampleCollector> retiredSampleCollector;

    // Raw values looked up once at construction: the audio thread reads them per block.
    struct RawParams;
    std::unique_ptr<const RawParams> raw;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvaleProcessor)
};
