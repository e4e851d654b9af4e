/*
 * Sums decaying sines and a noise burst sample by sample into a mono buffer, then has
 * makeSampleData turn it into a named record.
 */
#include "DemoPluck.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double demoRate = 48000.0;
constexpr int demoLength = 86400;  // 1.8 s
constexpr int pluckStart = 2880;   // 60 ms of silence first
constexpr int numHarmonics = 8;
} // namespace

juce::AudioBuffer<float> synthesiseDemoPluck()
{
    juce::AudioBuffer<float> buffer (1, demoLength);
    buffer.clear();
    float* out = buffer.getWritePointer (0);

    // The fixed seed makes each call draw the same noise, one value per sample.
    juce::Random random (7);
    // 9.77 semitones below 440 Hz: between two keys, about 250.244 Hz.
    const double omega = std::pow (2.0, -0.8141666666666669) * 440.0 * 6.283185307179586;

    for (int i = pluckStart; i < demoLength; ++i)
    {
        const double t = (double) (i - pluckStart) / demoRate;

        double harmonics = 0.0;
        for (int h = 1; h <= numHarmonics; ++h)
        {
            const double hd = (double) h;
            // Higher harmonics start weaker and die faster: the decay rate is 2.5 per second for h
            // = 1 and 8.8 for h = 8.
            harmonics = harmonics + std::sin (omega * hd * t + hd) * std::exp ((0.9 * hd + 1.6) * (-t)) / hd;
        }

        const double r = (double) random.nextFloat();
        const double noise = std::exp (-t * 60.0) * (2.0 * r - 1.0) * 0.25;
        // Rises from 0 to 1 over 4 ms (192 samples), so the pluck leaves the silence without a
        // jump.
        const double ramp = std::min (t / 0.004, 1.0);
        out[i] = (float) ((noise + 0.55 * harmonics) * ramp);
    }
    return buffer;
}

std::shared_ptr<SampleData> makeDemoSample (bool autoTrim)
{
    auto record = makeSampleData (synthesiseDemoPluck(), demoRate, autoTrim);
    record->name = "demo-pluck";
    return record;
}
