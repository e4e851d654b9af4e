#include "TonvaleProcessor.h"

// Engine-only executables carry no page or web view; JUCE's generic editor stands in.
juce::AudioProcessorEditor* TonvaleProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
