#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <set>

// The build reassembles the page whenever one of its listed sources changes. A file
// under the page folder that the list misses would never reach the document, and an
// edit to it would leave the embedded bytes stale.
TEST (PageSources, EveryFileUnderThePageFolderIsAnAssembledSource)
{
    const juce::File root (TONVALE_PAGE_SOURCE_ROOT);
    ASSERT_TRUE (root.isDirectory()) << root.getFullPathName();

    std::set<juce::String> listed;
    for (const auto& path : juce::StringArray::fromTokens (TONVALE_PAGE_SOURCES, "|", ""))
    {
        EXPECT_TRUE (listed.insert (path).second) << path << " is listed twice";
        EXPECT_TRUE (root.getChildFile (path).existsAsFile()) << path << " is listed but missing";
    }

    int found = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        // Editors' swap and backup files are not sources.
        if (file.getFileName().startsWithChar ('.') || file.getFileName().endsWithChar ('~'))
            continue;
        ++found;
        EXPECT_EQ (listed.count (file.getRelativePathFrom (root)), 1u)
            << file.getRelativePathFrom (root) << " is under the page folder but not in the build's list";
    }
    EXPECT_EQ (found, (int) listed.size());
}
