#pragma once

#include "ParameterTable.h"
#include "effects/FxParams.h"
#include "voices/VoiceParams.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>

// Note lengths of the "dlyDiv" choices in quarter-note beats, in choice order.
inline constexpr int delayDivisionCount = 17;
extern const double delayDivisionBeats[delayDivisionCount];

// The JUCE parameters of parameterTable, in its order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Reading rules shared by both records: a switch is on above 0.5 (so NaN is off),
// whole-number parameters truncate toward zero.
inline bool readSwitch (float raw) noexcept { return raw > 0.5f; }
// A NaN or a value beyond int's range (only a broken host or state can supply
// one) is kept finite so that the truncation stays defined.
inline int readWhole (float raw) noexcept
{
    if (std::isnan (raw))
        return 0;
    return static_cast<int> (juce::jlimit (-2147483520.0f, 2147483520.0f, raw));
}

// Tempo-synced delay time in seconds for a raw "dlyDiv" value at the given tempo.
float syncedDelaySeconds (float rawDivision, double bpm) noexcept;
