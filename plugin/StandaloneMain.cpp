// The standalone program's entry point: JUCE's own, after one check. Without a display
// JUCE's standalone wrapper opens no window and runs on, unseen, until it is killed.
#include "WebViewChild.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// Why no window can be shown, or nullptr when the display opens. libX11 is loaded
// here as JUCE loads it, at run time.
const char* whyNoDisplay()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return "DISPLAY is not set";

    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return "libX11 cannot be loaded";
    auto open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
    auto close = reinterpret_cast<Close> (dlsym (x11, "XCloseDisplay"));
    void* display = open != nullptr && close != nullptr ? open (name) : nullptr;
    if (display != nullptr)
        close (display);
    // Left loaded: closing the library of a display that was just used can crash in its exit handlers.
    return display == nullptr ? "the display named by DISPLAY cannot be opened" : nullptr;
}
} // namespace

int main (int argc, char* argv[])
{
    // The web view's own process, started from this program, is left to JUCE as it is.
    if (! isWebViewChildProcess())
    {
        if (const char* reason = whyNoDisplay())
        {
            std::fprintf (stderr, "Tonvale Sampler needs a display: %s\n", reason);
            return 1;
        }
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
