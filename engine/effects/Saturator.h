#pragma once

#include <cstdint>

// Stereo waveshaper with six modes, a 12 Hz DC blocker, and an optional level match
// that keeps the shaped signal near the input's loudness. Switching on or off
// crossfades; once faded out the signal passes untouched and the state is frozen.
class Saturator
{
public:
    enum Mode : int { soft = 0, tube = 1, hard = 2, fold = 3, bits = 4, rate = 5 };

    void process (float* left, float* right, int numSamples, bool on, float drive, int mode, bool match) noexcept;

    // Clears the running states (DC blockers, smoothing, followers, match gain); the
    // Rate mode's hold values are left as they are.
    void clearRunningState() noexcept;

    float sampleRate = 44100.0f;
    float dcLeft = 0.0f;
    float dcRight = 0.0f;
    float onMix = 0.0f;
    float drive = 0.0f;
    float dryPower = 0.0f;
    float wetPower = 0.0f;
    float matchGain = 1.0f;
    float holdLeft = 0.0f;
    float holdRight = 0.0f;
    float holdPhase = 0.0f;
    float holdPeriod = 1.0f;

private:
    // The shaping curve's normaliser or step count of the last sample, and what it was
    // worked out from.
    bool curveValid = false;
    int curveMode = 0;
    std::uint32_t curveDriveBits = 0;
    int curveShape = soft;
    float curveScale = 1.0f;
};
