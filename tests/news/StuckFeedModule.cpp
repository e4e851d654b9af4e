// A module that holds the news feed and its own copy of JUCE, as the plug-in does, with
// one entry point: it opens a feed whose name lookup hangs and closes it. The program
// that loads it (UnloadWhileStuck.cpp) then unloads it while the let-go request still
// runs the module's code.
#include "NewsFeed.h"

#include <juce_events/juce_events.h>

extern "C" __attribute__ ((visibility ("default"))) double tonvaleCloseStuckFeed (const char* endpoint, const char* lookups)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bool delivered = false;
    auto feed = std::make_unique<kestrand::NewsFeed> ([&] (const kestrand::NewsItem*) { delivered = true; }, endpoint);
    const juce::File log (lookups);
    for (int i = 0; i < 500 && ! log.loadFileAsString().contains ("stuck "); ++i)
        juce::Thread::sleep (10);
    if (! log.loadFileAsString().contains ("stuck "))
        return -1.0;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    feed.reset();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    return delivered ? -2.0 : took;
}
