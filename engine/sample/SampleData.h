#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>
#include <memory>

// Only the reader's interface is needed here; the voices, which hold samples, stay
// clear of the decoders' module.
namespace juce
{
class AudioFormatReader;
}

// One loaded and analysed sample. Built once, never changed after it has been
// handed to the engine, and shared by shared pointer between the loader, the
// engine and the editor's snapshot.
struct SampleData
{
    juce::AudioBuffer<float> audio;  // 1 or 2 channels, the kept stretch
    double sampleRate = 44100.0;
    int onset = 0;                   // first sample at 5 % of the mix's peak
    int contentEnd = 0;              // last sample at 1 % of the peak, plus 10 ms
    int removedSamples = 0;          // decoded length minus kept length
    bool hasPitch = false;
    double rootMidi = 60.0;
    float confidence = 0.0f;
    juce::String name;
};

using SampleDataPtr = std::shared_ptr<const SampleData>;

// Builds the record from decoded audio: analysis mix, onset and end, trim, pitch.
std::shared_ptr<SampleData> makeSampleData (const juce::AudioBuffer<float>& decoded, double sampleRate, bool autoTrim);

// Bytes a load holds at its peak for a sample of this length: the decoded
// channels, the analysis mix and the kept copy.
std::int64_t peakLoadBytes (std::int64_t lengthInSamples, int channels) noexcept;

// How much a single load may take: half of the machine's memory.
std::int64_t defaultSampleMemoryBudget();

// The most channels a reader may claim for its file to be read at all.
constexpr unsigned int maxReaderChannels = 1024;

// Reads at most two channels of the reader's audio and builds the record.
// Non-finite decoded values always become 0; sanitise: every value is also clamped to [-1, 1].
// Returns nothing, having allocated nothing, when the reader claims more than
// 2,147,483,647 samples per channel, when the load would need more than
// memoryBudget bytes (see peakLoadBytes), when its sample rate is not a positive
// number, when it claims more than maxReaderChannels channels or other than 8 to
// 32 bits per sample; also when the memory cannot be had after all.
std::shared_ptr<SampleData> makeSampleDataFromReader (juce::AudioFormatReader& reader, bool autoTrim,
                                                      const juce::String& name, bool sanitise,
                                                      std::int64_t memoryBudget = defaultSampleMemoryBudget());
