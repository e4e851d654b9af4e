#include "DisplayAvailability.h"

// JUCE's own window-system layer, which needs the X headers (kept to this file).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

bool canOpenDisplay()
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE opens the display once, as its windowing layer starts, and keeps it.
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr && windowSystem->getDisplay() != nullptr;
   #else
    return true;
   #endif
}
