/*
 * Decides navigations by address prefix and a one-way flag, and paints the web view's backdrop.
 */
#include "PageNavigation.h"

#include "PageBackground.h"

bool isOwnPageAddress (const juce::String& address)
{
    return address.startsWith (juce::WebBrowserComponent::getResourceProviderRoot());
}

bool PageNavigationGuard::allows (const juce::String& address)
{
    if (isOwnPageAddress (address))
    {
        // Set on the request, before any load finishes, and never cleared.
        ownPageAskedFor = true;
        return true;
    }
    return address == "about:blank" && ! ownPageAskedFor;
}

void OwnPageWebView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (pageBackgroundArgb));
}
