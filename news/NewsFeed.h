#pragma once

#include "MakerAddresses.h"
#include "NewsItem.h"

#include <juce_data_structures/juce_data_structures.h>
#include <functional>
#include <memory>

namespace kestrand
{
class NewsRequest;

// The editor's news feed. Its constructor asks the maker's news endpoint once, on a
// thread of its own; back on the message thread it picks the first item the user has
// not dismissed and reports it through the callback. Dismissed ids are kept in the
// "news" settings file of the maker's folder, so they stay hidden in later runs.
class NewsFeed
{
public:
    // onNewsChanged is called on the message thread once the reply has been handled,
    // with the chosen item or null. The endpoint is the production one unless a test
    // points the feed elsewhere.
    explicit NewsFeed (std::function<void (const NewsItem*)> onNewsChanged,
                       const juce::String& endpoint = newsEndpoint);

    // Waits for a running request (bounded: one still running then is let go, see
    // NewsRequest) and drops any answer still to come.
    ~NewsFeed();

    // The item being shown, or null when there is none.
    const NewsItem* getCurrentItem() const noexcept { return current.id.isNotEmpty() ? &current : nullptr; }

    // Records the current item's id as dismissed (except the test item's) and clears it.
    void dismiss (const juce::String& id);

private:
    void handleItems (const juce::var& items);
    juce::StringArray loadDismissed();
    juce::PropertiesFile* getSettings();

    std::function<void (const NewsItem*)> onNews;
    // The one request, on a thread of its own: one that outlives the destructor's wait
    // is let go rather than waited for.
    std::unique_ptr<NewsRequest> request;
    std::unique_ptr<juce::PropertiesFile> settings;
    NewsItem current;
    juce::WeakReference<NewsFeed>::Master masterReference;

    friend class juce::WeakReference<NewsFeed>;
    friend struct NewsFeedInternals; // the fuzz target drives handleItems directly

    JUCE_DECLARE_NON_COPYABLE (NewsFeed)
};

// The options of the feed's settings file: "news.settings" in the maker's folder.
juce::PropertiesFile::Options newsSettingsOptions();

// The "items" of a reply body: void for malformed JSON, a reply that is not an object
// or has no "items", or one nested deeper than maxNewsReplyNesting (JUCE's parser, and
// the release of what it built, recurse once per level: a deep enough reply would
// overflow the stack).
juce::var itemsFromNewsReply (const juce::String& body);

// A reply body longer than this gives no items; the request stops reading there.
inline constexpr int maxNewsReplyBytes = 1024 * 1024;
inline constexpr int maxNewsReplyNesting = 64;
} // namespace kestrand
