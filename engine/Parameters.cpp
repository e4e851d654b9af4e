/*
 * Turns each row of parameterTable into a JUCE parameter, and a raw delay division into seconds at
 * a given tempo.
 */
#include "Parameters.h"

// Lengths in quarter-note beats, indexed by the choice's position. A dot multiplies by 1.5 and a
// triplet by 2/3, so "1/8" is 0.5, "1/8." 0.75 and "1/8T" 1/3.
const double delayDivisionBeats[delayDivisionCount] = {
    0.25, 0.5, 0.75, 1.0, 1.0 / 3.0, 2.0 / 3.0, 0.125, 1.0 / 12.0, 1.0 / 6.0,
    0.375, 1.5, 4.0 / 3.0, 2.0, 3.0, 4.0, 8.0 / 3.0, 6.0
};

static_assert (std::size (parametertable::delayDivisions) == delayDivisionCount,
               "a delay division without a length, or a length without a text");

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : parameterTable)
    {
        const juce::ParameterID id { row.id, 1 };
        switch (row.kind)
        {
            case ParameterKind::Float:
                // The interval of 0 leaves the range continuous, without snapping to steps.
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, juce::NormalisableRange<float> (row.lo, row.hi, 0.0f, row.skew), row.def));
                break;
            case ParameterKind::Bool:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, row.name, row.def > 0.5f));
                break;
            case ParameterKind::Choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, row.name, juce::StringArray (row.choices.texts, row.choices.count), (int) row.def));
                break;
            case ParameterKind::Int:
                layout.add (std::make_unique<juce::AudioParameterInt> (id, row.name, (int) row.lo, (int) row.hi,
                                                                       (int) row.def));
                break;
        }
    }
    return layout;
}

float syncedDelaySeconds (float rawDivision, double bpm) noexcept
{
    // The clamp keeps an out-of-range value from reading past the table. Index 1 at 120 bpm gives
    // 60 / 120 * 0.5 = 0.25 seconds; bpm is a divisor, so it must not be zero.
    const int index = juce::jlimit (0, delayDivisionCount - 1, readWhole (rawDivision));
    return static_cast<float> ((60.0 / bpm) * delayDivisionBeats[index]);
}
