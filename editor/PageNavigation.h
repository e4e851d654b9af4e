#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The web view carries the bridge to the processor on whatever page it shows, and the
// events' JSON goes to JUCE's parser before any listener of ours sees it (a parser with
// no nesting limit). So the web view may show our own page and nothing else: no link,
// script, redirect or drop can take it to another address.

// True for addresses under the resource-provider root, which our resource provider
// alone answers.
bool isOwnPageAddress (const juce::String& address);

// Which addresses the web view may load, in the order it asks. JUCE's Linux web view
// opens "about:blank" before it is told to open our page, so that empty page stands
// first in the history: it is let through until our page has been asked for, and never
// again after, so that Back (from WebKit's menu or the page's history) cannot leave the
// instrument blank. Our own page may always load again: a reload starts it afresh.
class PageNavigationGuard
{
public:
    bool allows (const juce::String& address);

private:
    bool ownPageAskedFor = false;
};

// A web view that refuses every navigation the guard refuses. Until the page paints,
// it shows the page's own background colour, not JUCE's white.
class OwnPageWebView final : public juce::WebBrowserComponent
{
public:
    using juce::WebBrowserComponent::WebBrowserComponent;

    bool pageAboutToLoad (const juce::String& newURL) override { return guard.allows (newURL); }
    void paint (juce::Graphics& g) override;

private:
    PageNavigationGuard guard;
};
