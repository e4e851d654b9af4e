#include "TonvaleProcessor.h"

// The one function the VST3 and standalone wrappers need from us.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvaleProcessor();
}

// Until the page-based editor exists the processor shows JUCE's generic editor.
juce::AudioProcessorEditor* TonvaleProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
