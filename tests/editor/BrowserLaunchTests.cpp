// Opening addresses without a shell. A recording opener stands in for xdg-open; every
// hostile address carries a command that would create the marker file if any shell
// ever interpreted it.
#include "BrowserLaunch.h"

#include <gtest/gtest.h>

namespace
{
struct LaunchFolder
{
    LaunchFolder()
    {
        folder.createDirectory();
        opener.replaceWithText ("#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args\"; done\n"
                                "printf '%s\\n' \"$#\" > \"$(dirname \"$0\")/count\"\n",
                                false, false, "\n");
        opener.setExecutePermission (true);
    }
    ~LaunchFolder() { folder.deleteRecursively(); }

    // The address with MARKER replaced by the marker file's path.
    juce::String armed (const char* address) const { return juce::String (address).replace ("MARKER", marker.getFullPathName()); }

    bool waitForOpener() const
    {
        for (int i = 0; i < 500 && ! count.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        return count.existsAsFile();
    }

    void reset() const
    {
        args.deleteFile();
        count.deleteFile();
        marker.deleteFile();
    }

    juce::File folder = juce::File::createTempFile ("launch");
    juce::File opener = folder.getChildFile ("opener");
    juce::File args = folder.getChildFile ("args");
    juce::File count = folder.getChildFile ("count");
    juce::File marker = folder.getChildFile ("marker");
};

struct AddressCase
{
    const char* address;
    bool opened;        // passed on to the opener
    bool shellRunsIt;   // JUCE's `sh -c "xdg-open \"<address>\""` would create the marker
};

const AddressCase addressCases[] = {
    { "https://kestrand-audio.example/", true, false },
    { "https://kestrand-audio.example/news?a=1&b=2#top", true, false },
    { "https://kestrand-audio.example/news/$(touch${IFS}MARKER)", true, true },
    { "https://kestrand-audio.example/news/`touch${IFS}MARKER`", true, true },
    { "https://kestrand-audio.example/;touch${IFS}MARKER;|touch${IFS}MARKER&&touch${IFS}MARKER", true, false },
    { "https://kestrand-audio.example/\";touch${IFS}MARKER;\"", false, true },
    { "https://kestrand-audio.example/';touch${IFS}MARKER;'", false, false },
    { "https://kestrand-audio.example/\\\";touch${IFS}MARKER;\\\"", false, false },
    { "https://kestrand-audio.example/a b", false, false },
    { "https://kestrand-audio.example/\ntouch MARKER", false, false },
    { "https://kestrand-audio.example/\ttab", false, false },
    { "https://kestrand-audio.example/\x7f", false, false },
    { " https://kestrand-audio.example/", false, false },
    { "http://kestrand-audio.example/", false, false },
    { "HTTPS://kestrand-audio.example/", false, false },
    { "file:///etc/passwd", false, false },
    { "javascript:alert(1)", false, false },
    { "--help", false, false },
    { "", false, false },
};

TEST (BrowserLaunch, HostileAddressesRunNothing)
{
    LaunchFolder f;
    for (const auto& c : addressCases)
    {
        const auto address = f.armed (c.address);
        SCOPED_TRACE (address.toStdString());
        f.reset();

        EXPECT_EQ (isSafeAddressToOpen (address), c.opened);
        EXPECT_EQ (openAddressInBrowser (address, f.opener.getFullPathName().toRawUTF8()), c.opened);
        if (c.opened)
        {
            ASSERT_TRUE (f.waitForOpener()) << "the opener never ran";
            EXPECT_EQ (f.count.loadFileAsString().trim(), "1");
            EXPECT_EQ (f.args.loadFileAsString(), address + "\n") << "the address did not arrive as one argument";
        }
        else
        {
            juce::Thread::sleep (20);
            EXPECT_FALSE (f.count.exists()) << "a refused address reached the opener";
        }
        EXPECT_FALSE (f.marker.exists()) << "a command in the address ran";

        // The fixture is live: the command line JUCE's launcher gives sh (its list of
        // browsers, each with the address in double quotes), with `true` for the browsers.
        if (c.shellRunsIt)
        {
            const auto quoted = address.trim().quoted();
            juce::ChildProcess shell;
            ASSERT_TRUE (shell.start (juce::StringArray { "/bin/sh", "-c", "true " + quoted + " || true " + quoted }, 0));
            shell.waitForProcessToFinish (5000);
            EXPECT_TRUE (f.marker.exists()) << "the case would show nothing";
        }
    }
}
} // namespace
