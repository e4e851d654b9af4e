#pragma once

// Clamp for the effects' parameter values. Any real value gives the same result as
// juce::jlimit; a NaN (which jlimit passes through) becomes the lower bound, so that a
// broken host value or saved state cannot leave a NaN inside a filter or smoothing state,
// where it would stay until the next reset.
inline float clampEffectValue (float value, float lower, float upper) noexcept
{
    if (! (value >= lower))
        return lower;
    return value > upper ? upper : value;
}
