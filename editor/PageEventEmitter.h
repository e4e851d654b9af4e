#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// Sends a native-to-page event ("state", "news") the way WebBrowserComponent's own
// emitEventIfBrowserIsVisible does, but as pure ASCII. JUCE's Linux web view frames
// each message to its web-view process with the text's length in characters, not in
// UTF-8 bytes, so one non-ASCII character (a sample called "Café.wav") cuts the
// message short and shifts every later one: the page would stop receiving anything.
// Non-ASCII characters therefore travel as JSON \u escapes, which the page's JSON
// parser turns back into the same text.
void emitToPageIfVisible (juce::WebBrowserComponent& browser, const juce::Identifier& eventId, const juce::var& payload);

// The script that delivers the event to the page's listeners; ASCII only.
juce::String makePageEventScript (const juce::Identifier& eventId, const juce::var& payload);

// The other direction has the same fault: the page's events reach the native side
// through the web view's process, which frames them the same way, so a dropped file
// called "Café.wav" would silence every later page event. This script, installed as
// the web view's user script, wraps JUCE's page-side postMessage so that the JSON
// text it carries is ASCII too (\u escapes inside its strings, which JSON allows).
const char* pageToNativeAsciiScript();
