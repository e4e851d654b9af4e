#pragma once

#include <cstdint>

// The values of one call; the defaults are the parameters' defaults.
struct SaturationSettings
{
    bool on = false;
    float drive = 0.35f;
    int mode = 0;
    bool match = true;
};

// Stereo waveshaper with six modes, a 12 Hz DC blocker, and an optional level match
// that keeps the shaped signal near the input's loudness. Switching on or off
// crossfades; once faded out the signal passes untouched and the state is frozen.
//
// Threads: prepare() runs on the preparing thread while no block is processed; reset()
// and process() run on the audio thread, which alone owns the running state between
// preparations. The accessors are for tests, read on the thread that processes.
class Saturator
{
public:
    enum Mode : int { soft = 0, tube = 1, hard = 2, fold = 3, bits = 4, rate = 5 };

    void prepare (double sampleRate, int maximumBlockSize);

    // Clears the running states (DC blockers, smoothing, followers, match gain); the
    // Rate mode's hold values are left as they are.
    void reset() noexcept;

    void process (float* left, float* right, int numSamples, const SaturationSettings& settings) noexcept;

    float onMix() const noexcept { return mix; }
    float dcLeft() const noexcept { return dcL; }
    float wetPower() const noexcept { return wetPow; }
    float matchGain() const noexcept { return gain; }

private:
    float sampleRate = 44100.0f;
    float dcL = 0.0f;
    float dcR = 0.0f;
    float mix = 0.0f;
    float drive = 0.0f;
    float dryPow = 0.0f;
    float wetPow = 0.0f;
    float gain = 1.0f;
    float holdLeft = 0.0f;
    float holdRight = 0.0f;
    float holdPhase = 0.0f;
    float holdPeriod = 1.0f;

    // The shaping curve's normaliser or step count of the last sample, and what it was
    // worked out from.
    bool curveValid = false;
    int curveMode = 0;
    std::uint32_t curveDriveBits = 0;
    int curveShape = soft;
    float curveScale = 1.0f;
};
