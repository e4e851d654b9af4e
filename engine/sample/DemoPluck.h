#pragma once

#include "SampleData.h"

// The built-in sample: a 1.8 s pluck at 48 kHz of eight decaying harmonics over a
// short noise burst, the same every time, analysed like a loaded file and named
// "demo-pluck".
std::shared_ptr<SampleData> makeDemoSample (bool autoTrim);

// The synthesised audio alone, before analysis: 1 channel of 86,400 samples.
juce::AudioBuffer<float> synthesiseDemoPluck();
