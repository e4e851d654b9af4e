#pragma once

#include <juce_core/juce_core.h>

// Where the web view keeps its profile, the page's local storage among it: shared by
// the standalone program and the plug-in in every host, and kept across openings.
juce::File webViewDataFolder();

// WebKitGTK offers no option for its data folder: it names its folders after the
// running program and puts them in the XDG data and cache folders. JUCE runs the web
// view in a child process started from our own binary (the standalone) or from a
// helper that loads our plug-in module, so that child would use the program's name,
// or a random helper name that changes with every opening. When this code finds
// itself loaded into that child, it fixes the name and the folders before GTK starts.
// Returns true when it did so.
bool pointWebViewChildAtDataFolder();
