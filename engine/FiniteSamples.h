#pragma once

#include <cmath>

// Replaces every non-finite sample (NaN, infinity) with 0 and leaves the rest as they are.
inline void zeroNonFiniteSamples (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}
