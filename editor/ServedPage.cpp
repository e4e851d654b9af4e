/*
 * Passes each page request to serveResource and, on Linux and BSD, puts three mark bytes before an
 * HTML body that lacks them.
 */
#include "ServedPage.h"

#include "PageResources.h"

std::optional<juce::WebBrowserComponent::Resource> servePageResource (const juce::String& path)
{
    auto resource = serveResource (path);
   #if JUCE_LINUX || JUCE_BSD
    if (resource.has_value() && resource->mimeType.startsWith ("text/html"))
    {
        static constexpr std::byte mark[] { std::byte { 0xef }, std::byte { 0xbb }, std::byte { 0xbf } };
        auto& data = resource->data;
        // The size test comes first, so a body under three bytes is not read past its end.
        if (! (data.size() >= 3 && std::equal (std::begin (mark), std::end (mark), data.begin())))
            data.insert (data.begin(), std::begin (mark), std::end (mark));
    }
   #endif
    return resource;
}
