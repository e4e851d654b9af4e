#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <optional>

// The resource provider the editor installs: serveResource, except that on Linux an
// HTML document gains a UTF-8 byte-order mark in front when it has none. WebKitGTK
// ignores the document's charset declaration for pages from JUCE's resource provider
// and reads them as windows-1252, so every non-ASCII character ("·", "—", "−") came out
// garbled; the mark is the one signal it does not overrule.
std::optional<juce::WebBrowserComponent::Resource> servePageResource (const juce::String& path);
