#pragma once

#include "sample/SampleData.h"

#include <juce_core/juce_core.h>
#include <array>

// The parameter IDs in the order of the "state" event's keys (not their creation order).
extern const std::array<const char*, 49> stateParameterIds;

// The min/max pairs of 480 stretches of the record's first channel, appended to out;
// nothing for a record with fewer than two samples. Neighbouring stretches share one
// sample, and both running values start at 0.
void appendSamplePeaks (const SampleData& record, juce::Array<juce::var>& out);
