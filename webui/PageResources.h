#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// The page document, assembled from webui/page/, is embedded byte for byte at build time
// as BinaryData::index_html and BinaryData::index_htmlSize in "BinaryData.h".

// The web view's resource provider: the page document for the root paths "", "/"
// and "/index.html" (any query cut off first), and no resource for anything else.
// Keeps no state, so it may serve any number of requests.
std::optional<juce::WebBrowserComponent::Resource> serveResource (const juce::String& path);
