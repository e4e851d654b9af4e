#include "PageResources.h"

#include "BinaryData.h"

#include <cstddef>

std::optional<juce::WebBrowserComponent::Resource> serveResource (const juce::String& path)
{
    const auto page = path.upToFirstOccurrenceOf ("?", false, false);

    // Case-sensitive on purpose: the page has exactly these names, nothing else is ours.
    if (page.isNotEmpty() && page != "/" && page != "/index.html")
        return std::nullopt;

    const auto* first = reinterpret_cast<const std::byte*> (BinaryData::index_html);
    return juce::WebBrowserComponent::Resource { std::vector<std::byte> (first, first + BinaryData::index_htmlSize),
                                                 "text/html" };
}
