#pragma once

#include <array>

// One second-order section in transposed direct form II, a0 normalised to 1.
struct BiquadStage
{
    bool enabled = false;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The filter values of one call.
struct FilterSettings
{
    bool on = false;
    float fltHp = 20.0f;    // low-cut frequency, Hz
    float fltLp = 20000.0f; // high-cut frequency, Hz
    int fltHpS = 1;         // low-cut slope: 0 = 6, 1 = 12, 2 = 24 dB per octave
    int fltLpS = 1;         // high-cut slope, as fltHpS
    float fltMF = 1000.0f;  // mid frequency, Hz
    float fltMG = 0.0f;     // mid gain, dB
    float fltMQ = 0.9f;     // mid quality factor
};

// Stereo equaliser: a low cut, a peaking mid band and a high cut, each switched off
// while its setting is at or near neutral, crossfaded in and out by the on switch.
// The coefficients follow the settings of every call.
//
// Threads: prepare() runs on the preparing thread while no block is processed; reset()
// and process() run on the audio thread. The accessors are for tests that hold the
// section alone or through a chain that is not processing.
class FilterSection
{
public:
    static constexpr int stagesPerChannel = 5;
    enum Stage : int { lowCutFirst = 0, lowCutSecond = 1, midPeak = 2, highCutFirst = 3, highCutSecond = 4 };
    using ChannelStages = std::array<BiquadStage, stagesPerChannel>;

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;
    void process (float* left, float* right, int numSamples, const FilterSettings& settings) noexcept;

    // The crossfade between the dry and the filtered signal, 0 (dry) to 1.
    float onMix() const noexcept { return mix; }
    // The stages of the left (0) and right (1) channel.
    const std::array<ChannelStages, 2>& stages() const noexcept { return channelStages; }

private:
    void updateCoefficients (const FilterSettings& settings) noexcept;
    // Sets a stage of both channels, keeping their states.
    void setStage (int index, const BiquadStage& coefficients) noexcept;
    // Turns a stage of both channels off and forgets its states.
    void disableStage (int index) noexcept;
    float angle (float frequency) const noexcept;

    float sampleRate = 44100.0f;
    float mix = 0.0f;
    std::array<ChannelStages, 2> channelStages {};
};
