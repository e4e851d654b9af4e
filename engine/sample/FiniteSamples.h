#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// Decoded audio and the voices' output can hold NaN or infinity (a broken file, a
// broken host); these keep such values out of everything that follows.

// Replaces every non-finite sample (NaN, infinity) with 0 and leaves the rest as they are.
inline void zeroNonFiniteSamples (float* samples, int numSamples) noexcept
{
    // A select on every sample rather than a conditional store, so that the compiler
    // can run the loop over vectors; a NaN fails the comparison as it should.
    for (int i = 0; i < numSamples; ++i)
    {
        const float s = samples[i];
        samples[i] = std::fabs (s) <= std::numeric_limits<float>::max() ? s : 0.0f;
    }
}

// Replaces every non-finite sample with 0 and clamps the rest to [-1, 1]: what the
// plug-in does to decoded audio and to its output.
inline void sanitiseSamples (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float s = samples[i];
        samples[i] = std::fabs (s) <= std::numeric_limits<float>::max() ? std::clamp (s, -1.0f, 1.0f) : 0.0f;
    }
}
