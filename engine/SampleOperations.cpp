#include "TonvaleProcessor.h"

// Sample loading arrives with the loader; until then nothing loads.
bool TonvaleProcessor::loadSampleFromFile (const juce::File&) { return false; }
bool TonvaleProcessor::loadSampleFromMemory (const juce::MemoryBlock&, const juce::String&) { return false; }
void TonvaleProcessor::loadDemoSample() {}
void TonvaleProcessor::clearSample() {}
void TonvaleProcessor::resetSampleRegion() {}
