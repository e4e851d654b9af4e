#include "PageBytes.h"

#include <gtest/gtest.h>

namespace
{
std::string bytesOf (const juce::WebBrowserComponent::Resource& r)
{
    return std::string (reinterpret_cast<const char*> (r.data.data()), r.data.size());
}

struct PathCase
{
    const char* path;
    bool served;
};

// Rows are judged after the query is cut: "?" becomes "" and is served, while "/x?/index.html"
// becomes "/x" and is refused.
const PathCase pathCases[] = {
    { "", true },
    { "/", true },
    { "/index.html", true },
    { "/?", true },
    { "?", true },
    { "/index.html?x=1", true },
    { "/?page=/favicon.ico", true },   // only the part before the first "?" counts
    { "/index.htm", false },
    { "/INDEX.HTML", false },
    { "/Index.html", false },
    { "/favicon.ico", false },
    { "/app.js", false },
    { "index.html", false },
    { "//", false },
    { "/index.html/", false },
    { " /", false },
    { "/x?/index.html", false },
};
} // namespace

TEST (ServeResource, AnswersOnlyTheRootPathsWithTheWholeDocument)
{
    const auto page = embeddedPage();

    for (const auto& c : pathCases)
    {
        SCOPED_TRACE (std::string ("path \"") + c.path + "\"");
        const auto resource = serveResource (c.path);

        // Has to stop on a mismatch, because dereferencing an empty optional below would be
        // undefined.
        ASSERT_EQ (resource.has_value(), c.served);
        if (! c.served)
            continue;

        EXPECT_EQ (resource->mimeType, "text/html");
        EXPECT_EQ (bytesOf (*resource), page);
    }
}

// What is served must be the assembled document exactly: no line-end or encoding
// conversion on the way into the binary, nothing cut off, no terminator added.
TEST (ServeResource, EmbedsTheAssembledDocumentByteForByte)
{
    juce::MemoryBlock assembled;
    ASSERT_TRUE (juce::File (TONVALE_PAGE_DOCUMENT).loadFileAsData (assembled));

    EXPECT_EQ (std::string (static_cast<const char*> (assembled.getData()), assembled.getSize()), embeddedPage());
}
