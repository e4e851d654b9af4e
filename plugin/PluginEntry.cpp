#include "StandaloneQuitSignals.h"
#include "TonvaleProcessor.h"

// The one function the VST3 and standalone wrappers need from us. The editor is
// created by TonvaleProcessor::createEditor, defined with the editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The standalone program creates its processor once, as it starts.
    installStandaloneQuitSignals();
    return new TonvaleProcessor();
}
