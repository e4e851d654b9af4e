// libFuzzer target: arbitrary bytes as the news server's reply body, read the way the
// feed reads it, then handled on the message thread and sometimes dismissed. The first
// byte switches the test item and the dismissal; the rest is the body.
#include "NewsFeed.h"

#include <cstdint>
#include <cstdlib>

namespace kestrand
{
struct NewsFeedInternals
{
    static void handle (NewsFeed& feed, const juce::var& items)
    {
        feed.current = {};
        feed.handleItems (items);
    }
    static juce::StringArray dismissed (NewsFeed& feed) { return feed.loadDismissed(); }
};
} // namespace kestrand

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

int calls = 0;
const kestrand::NewsItem* reported = nullptr;

// Lives until the process ends, like the JUCE runtime below it. Its own request goes
// to a closed port and its answer is never dispatched: no message loop runs here.
kestrand::NewsFeed& feed()
{
    static auto* const f = new kestrand::NewsFeed ([] (const kestrand::NewsItem* item) { ++calls; reported = item; },
                                                   "http://127.0.0.1:1/v1/news");
    return *f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI* const juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    (void) juceRuntime;
    // The dismissed list goes to a throw-away home, never the user's.
    const auto home = juce::File::createTempFile ("news-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool testItem = (data[0] & 1) != 0, dismiss = (data[0] & 2) != 0;
    if (testItem)
        setenv ("KESTRAND_NEWS_TEST", "1", 1);
    else
        unsetenv ("KESTRAND_NEWS_TEST");

    // Copied first, as the feed reads the body into a block of its own: JUCE reads
    // UTF-16 text with aligned loads.
    const juce::MemoryBlock body (data + 1, size - 1);
    const auto items = kestrand::itemsFromNewsReply (juce::String::createStringFromData (body.getData(), (int) body.getSize()));

    auto& f = feed();
    const auto before = kestrand::NewsFeedInternals::dismissed (f);
    calls = 0;
    kestrand::NewsFeedInternals::handle (f, items);

    require (calls == 1);
    const auto* item = f.getCurrentItem();
    require (reported == item);
    if (testItem)
        require (item != nullptr && item->id == "test" && item->tag == "UPDATE");
    if (item != nullptr)
    {
        require (item->id.isNotEmpty() && ! before.contains (item->id));
        require (item->tag == "UPDATE" || item->tag == "NEWS");
        require (item->url.isEmpty() || item->url.startsWith ("https://"));
        (void) item->toVar();

        if (dismiss)
        {
            const auto id = item->id;
            f.dismiss (id);
            require (f.getCurrentItem() == nullptr);
            const auto after = kestrand::NewsFeedInternals::dismissed (f);
            require (after.size() <= 50);
            if (id == "test" || id.containsChar (','))
            {
                require (after == before);
            }
            else
            {
                require (after[after.size() - 1] == id);
                // What was saved reads back the same in a new feed's settings file.
                juce::PropertiesFile reread (kestrand::newsSettingsOptions());
                require (reread.getValue ("dismissed") == after.joinIntoString (","));
            }
        }
    }
    return 0;
}
