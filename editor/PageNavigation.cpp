#include "PageNavigation.h"

bool isOwnPageAddress (const juce::String& address)
{
    return address.startsWith (juce::WebBrowserComponent::getResourceProviderRoot()) || address == "about:blank";
}
