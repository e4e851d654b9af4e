// Prints one parameter's plain value from the plug-in state that the standalone saved
// into its settings file, by restoring that state into a fresh processor.
//   e2e_read_state <settings file> <parameter id>
#include "TonvaleProcessor.h"

#include <juce_data_structures/juce_data_structures.h>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: e2e_read_state <settings file> <parameter id>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (juce::File (argv[1]), options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")) || state.isEmpty())
    {
        std::cerr << "no saved plug-in state in " << argv[1] << "\n";
        return 1;
    }
    TonvaleProcessor processor (false);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    auto* p = processor.valueTreeState.getParameter (argv[2]);
    if (p == nullptr)
    {
        std::cerr << "no parameter " << argv[2] << "\n";
        return 1;
    }
    std::cout << p->convertFrom0to1 (p->getValue()) << "\n";
    return 0;
}
