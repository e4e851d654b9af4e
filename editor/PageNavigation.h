#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The web view carries the bridge to the processor on whatever page it shows, and the
// events' JSON goes to JUCE's parser before any listener of ours sees it (a parser with
// no nesting limit). So the web view may show our own page and nothing else: no link,
// script, redirect or drop can take it to another address.

// True for addresses under the resource-provider root, which our resource provider
// alone answers, and for "about:blank", the empty page JUCE itself shows in between.
bool isOwnPageAddress (const juce::String& address);

// A web view that refuses every navigation to any other address.
class OwnPageWebView final : public juce::WebBrowserComponent
{
public:
    using juce::WebBrowserComponent::WebBrowserComponent;

    bool pageAboutToLoad (const juce::String& newURL) override { return isOwnPageAddress (newURL); }
};
