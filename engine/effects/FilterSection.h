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
class FilterSection
{
public:
    static constexpr int stagesPerChannel = 5;
    enum Stage : int { lowCutFirst = 0, lowCutSecond = 1, midPeak = 2, highCutFirst = 3, highCutSecond = 4 };

    void process (float* left, float* right, int numSamples, bool on, const FilterSettings& settings) noexcept;
    void updateCoefficients (const FilterSettings& settings) noexcept;
    void reset() noexcept;

    float sampleRate = 44100.0f;
    float onMix = 0.0f;
    std::array<std::array<BiquadStage, stagesPerChannel>, 2> stages {};

private:
    // Sets a stage of both channels, keeping their states.
    void setStage (int index, const BiquadStage& coefficients) noexcept;
    // Turns a stage of both channels off and forgets its states.
    void disableStage (int index) noexcept;
    float angle (float frequency) const noexcept;
};
