#include "SampleData.h"

#include "PitchDetection.h"
#include "FiniteSamples.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

namespace
{
// Margins in samples: the value in seconds times the rate, truncated toward zero
// (never negative, so that a nonsensical rate cannot push a bound out of the audio).
int samplesFor (double seconds, double sampleRate) noexcept
{
    return std::max (0, truncateToInt (seconds * sampleRate));
}

int clampToInt (long long value) noexcept
{
    return (int) std::clamp (value, (long long) INT_MIN, (long long) INT_MAX);
}
} // namespace

std::int64_t peakLoadBytes (std::int64_t lengthInSamples, int channels) noexcept
{
    // Decoded buffer, analysis mix and, at worst, a kept copy of the whole.
    return lengthInSamples * (2 * (std::int64_t) channels + 1) * (std::int64_t) sizeof (float);
}

std::int64_t defaultSampleMemoryBudget()
{
    const auto megabytes = (std::int64_t) juce::SystemStats::getMemorySizeInMegabytes();
    return std::max<std::int64_t> (megabytes, 512) * 1024 * 1024 / 2;
}

std::shared_ptr<SampleData> makeSampleData (const juce::AudioBuffer<float>& decoded, double sampleRate, bool autoTrim)
{
    auto record = std::make_shared<SampleData>();
    record->sampleRate = sampleRate;

    const int numSamples = decoded.getNumSamples();
    const int numChannels = decoded.getNumChannels();
    if (numSamples == 0 || numChannels == 0)
        return record;

    std::vector<float> mix ((size_t) numSamples, 0.0f);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* in = decoded.getReadPointer (ch);
        for (int k = 0; k < numSamples; ++k)
            mix[(size_t) k] = in[k] / (float) numChannels + mix[(size_t) k];
    }

    float peak = 0.0f;
    for (const float v : mix)
        if (std::abs (v) > peak)
            peak = std::abs (v);

    if (peak < 1.0e-5f)
    {
        record->audio.makeCopyOf (decoded);
        return record;
    }

    const float onsetLevel = peak * 0.05f;
    const float contentLevel = peak * 0.01f;
    const float trimLevel = peak * 0.003f;
    const auto level = [&mix] (int k) { return std::abs (mix[(size_t) k]); };

    int c = 0;
    while (! (level (c) >= onsetLevel))
        ++c;

    int b = numSamples - 1;
    while (b > c && ! (level (b) >= contentLevel))
        --b;
    int d = numSamples - 1;
    while (d > c && ! (level (d) >= trimLevel))
        --d;

    int start = 0, end = numSamples;
    if (autoTrim)
    {
        start = std::max (0, c - samplesFor (0.002, sampleRate));
        end = clampToInt (std::min ((long long) d + samplesFor (0.02, sampleRate), (long long) numSamples));
    }
    const int kept = std::max (1, end - start);

    record->audio.setSize (numChannels, kept);
    for (int ch = 0; ch < numChannels; ++ch)
        record->audio.copyFrom (ch, 0, decoded, ch, start, kept);

    record->removedSamples = numSamples - kept;
    record->onset = std::max (0, c - start);
    record->contentEnd = clampToInt (std::min ((long long) b + samplesFor (0.01, sampleRate) - start, (long long) kept));

    const int pitchOffset = clampToInt (std::min ((long long) record->onset + samplesFor (0.02, sampleRate),
                                                  (long long) kept - 1));
    const int pitchLength = std::min (samplesFor (1.6, sampleRate), kept - pitchOffset);
    if (pitchLength > 0)
    {
        double rootMidi = 60.0;
        float confidence = 0.0f;
        if (analysePitch (mix.data() + start + pitchOffset, pitchLength, sampleRate, rootMidi, confidence))
        {
            record->hasPitch = true;
            record->rootMidi = rootMidi;
            record->confidence = confidence;
        }
    }
    return record;
}

std::shared_ptr<SampleData> makeSampleDataFromReader (juce::AudioFormatReader& reader, bool autoTrim,
                                                      const juce::String& name, bool sanitise,
                                                      std::int64_t memoryBudget)
{
    const int channels = (int) std::min<unsigned int> (2, reader.numChannels);
    const juce::int64 claimed = reader.lengthInSamples;

    // The length is a 32-bit count, and a load holds the whole sample in memory:
    // a header that claims more than either allows is refused before anything is
    // allocated. So is a rate at which nothing could be played or measured.
    if (claimed < 0 || claimed > INT_MAX)
        return nullptr;
    if (peakLoadBytes (claimed, channels) > memoryBudget)
        return nullptr;
    if (! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0)
        return nullptr;

    // JUCE's WAV and AIFF readers step through the data a few kilobytes at a time
    // and divide by the frame size: a header with thousands of channels, or fewer
    // than 8 or more than 32 bits per sample, makes them loop forever or divide by
    // zero. No real file has such a layout.
    if (reader.numChannels > maxReaderChannels
        || (reader.numChannels > 0 && (reader.bitsPerSample < 8 || reader.bitsPerSample > 32)))
        return nullptr;

    const int length = (int) claimed;
    try
    {
        juce::AudioBuffer<float> decoded (channels, length);
        decoded.clear();

        if (channels > 0 && length > 0)
        {
            // Read as integers and convert here, whatever read reports: JUCE's float
            // read skips the conversion when a decoder gives up part-way, which would
            // leave the delivered samples as raw integers.
            int* destinations[2] = { reinterpret_cast<int*> (decoded.getWritePointer (0)),
                                     channels > 1 ? reinterpret_cast<int*> (decoded.getWritePointer (1)) : nullptr };
            reader.read (destinations, channels, 0, length, false);

            if (! reader.usesFloatingPointData)
                for (int ch = 0; ch < channels; ++ch)
                    juce::FloatVectorOperations::convertFixedToFloat (decoded.getWritePointer (ch), destinations[ch],
                                                                      1.0f / (float) 0x7fffffff, length);
            // A NaN or an infinity in the sample would reach the effects' feedback paths
            // and stay there (0 x NaN is NaN): every later output sample of the standalone
            // would be NaN until its device restarts. Both deliverables drop them; only
            // the plug-in clamps as well.
            for (int ch = 0; ch < channels; ++ch)
            {
                if (sanitise)
                    sanitiseSamples (decoded.getWritePointer (ch), length);
                else
                    zeroNonFiniteSamples (decoded.getWritePointer (ch), length);
            }
        }

        auto record = makeSampleData (decoded, reader.sampleRate, autoTrim);
        record->name = name;
        return record;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
