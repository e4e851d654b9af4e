#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <optional>
#include <string_view>

// Number texts from outside (a host's saved state, the page's payloads) are read with
// std::from_chars: it cannot overflow, whatever the digits and the exponent, and it
// does not depend on the locale a host may have set.

// The whole text as a number; nothing when it is not one or lies beyond double's range.
std::optional<double> parseWholeNumber (std::string_view text);

// A page's text field read as a number: a number between optional blanks (and an
// optional "+") reads as that number; any other text, or a number beyond double's
// range, reads NaN, which every reader of a page value ignores. juce::var's own reading
// would take a numeric prefix, read other text as 0, and overflow on long numbers.
double readNumberText (std::string_view text);

// A finite plain value made legal for a parameter: clamped to the range and, for a
// stepped range, snapped to start + step * floor ((v - start) / step + 0.5), so halves
// go up (JUCE's own snapping rounds them to even).
float legalPlainValue (const juce::NormalisableRange<float>& range, double value);
