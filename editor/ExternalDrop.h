#pragma once

#include <juce_core/juce_core.h>

// Files and text dragged in from other programs. The window system hands such a drag
// to JUCE's top-level window (it carries the X drop protocol's XdndAware), so it
// reaches the editor's components and never the page inside the web view. The editor
// passes every step on to the page as one native-to-page event, and the page answers
// with its own highlight, notices and "dropPath", as for a drop it receives itself:
//   "externalDrop" { "phase": "enter" }   a drag came over the window
//   "externalDrop" { "phase": "leave" }   it left without a drop
//   "externalDrop" { "phase": "drop", "files": [...], "text": "..." }
inline constexpr const char* externalDropEventName = "externalDrop";

juce::var makeExternalDragPhase (const char* phase);

// The drop: "files" holds the dropped entries that are absolute paths, in order. JUCE
// keeps every line of a dropped uri-list as a "file", with only a "file://" prefix
// taken off, so a link to a web page arrives as a file too; such entries travel as
// "text" instead (one per line), which the page reads as any dropped text.
juce::var makeExternalDropPayload (const juce::StringArray& files, const juce::String& text);
