#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A window that grows keeps its top-left corner, so growing can carry its far edges
// past the screen. These move it back inside the usable area of its display (the
// screen less panels and docks), without changing its size; a window larger than the
// area keeps its top-left corner at the area's.

juce::Rectangle<int> keptInside (juce::Rectangle<int> window, juce::Rectangle<int> usableArea);

// Moves the top-level window that holds the component, when it has to.
void keepWindowOnScreen (juce::Component& inWindow);
