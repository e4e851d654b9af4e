// The news reply at its largest (just under the 1 MiB limit): parsing it, which the
// request's thread does, and choosing the item from it, which the message thread does (the
// walk, and releasing the parsed reply afterwards). The worst reply for the message
// thread is one of many entries that are all skipped.
#include "NewsFeed.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace kestrand
{
struct NewsFeedInternals
{
    static void handle (NewsFeed& feed, const juce::var& items) { feed.handleItems (items); }
};
} // namespace kestrand

namespace
{
// {"items":[E,E,...,{"id":"last"}]} of at most the limit's bytes.
juce::String largestReply (const juce::String& entry)
{
    juce::String body = "{\"items\":[";
    const auto count = (kestrand::maxNewsReplyBytes - 64) / (entry.length() + 1);
    body.preallocateBytes ((size_t) kestrand::maxNewsReplyBytes);
    for (int i = 0; i < count; ++i)
        body << entry << ",";
    return body + "{\"id\":\"last\"}]}";
}

const char* const entries[] = { "{\"id\":\"\"}", "0", "{\"id\":\"d\",\"title\":\"t\",\"body\":\"b\"}" };

void parseReply (benchmark::State& state)
{
    const auto body = largestReply (entries[state.range (0)]);
    for (auto _ : state)
        benchmark::DoNotOptimize (kestrand::itemsFromNewsReply (body));
    state.counters["entries"] = (double) kestrand::itemsFromNewsReply (body).size();
}

void chooseItem (benchmark::State& state)
{
    const auto body = largestReply (entries[state.range (0)]);
    // Every "d" is dismissed, so the walk goes to the end; the list lives in a
    // throw-away home, never the user's.
    const auto home = juce::File::createTempFile ("news-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    {
        juce::PropertiesFile settings (kestrand::newsSettingsOptions());
        settings.setValue ("dismissed", "d");
    }
    kestrand::NewsFeed feed ({}, "http://127.0.0.1:1/v1/news");
    for (auto _ : state)
    {
        state.PauseTiming();
        auto items = kestrand::itemsFromNewsReply (body);
        state.ResumeTiming();
        kestrand::NewsFeedInternals::handle (feed, items);
        items = juce::var();
    }
    if (feed.getCurrentItem() == nullptr || feed.getCurrentItem()->id != "last")
        state.SkipWithError ("the last entry was not chosen");
    home.deleteRecursively();
}
} // namespace

// 0: empty ids, 1: numbers, 2: dismissed items.
BENCHMARK (parseReply)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
BENCHMARK (chooseItem)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
