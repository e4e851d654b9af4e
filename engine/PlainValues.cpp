/*
 * Turns number text into doubles and fits doubles to a parameter's range. readNumberText trims
 * page text, then hands it to parseWholeNumber, the strict parser that saved state uses directly.
 */
#include "PlainValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

std::optional<double> parseWholeNumber (std::string_view text)
{
    double value = 0.0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);
    // Besides leftover characters, this refuses empty text. "inf" and "nan" do parse, so a caller
    // that needs a finite number must test for it.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

double readNumberText (std::string_view text)
{
    const auto isBlank = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);
    // std::from_chars takes no leading "+". "+5" becomes "5", while "+-5" keeps its plus and so
    // fails.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix (1);
    return parseWholeNumber (text).value_or (std::numeric_limits<double>::quiet_NaN());
}

float legalPlainValue (const juce::NormalisableRange<float>& range, double value)
{
    jassert (std::isfinite (value));
    // Clamping as a double comes first, as a huge value would not fit a float.
    auto v = (float) juce::jlimit ((double) range.start, (double) range.end, value);
    // Snapping can overshoot: with range 0 to 10 and step 4, 10 snaps to 12, and the second clamp
    // returns it to 10.
    if (range.interval > 0.0f)
        v = juce::jlimit (range.start, range.end,
                          range.start + range.interval * std::floor ((v - range.start) / range.interval + 0.5f));
    return v;
}
