#pragma once

#include "NewsItem.h"

#include <functional>

namespace kestrand
{
// The editor's news feed. This first version never asks the maker's server and so
// never has an item; its interface is the one the editor relies on.
class NewsFeed
{
public:
    // onNewsChanged is called on the message thread once the feed has chosen its item.
    explicit NewsFeed (std::function<void (const NewsItem*)> onNewsChanged);
    ~NewsFeed();

    // The item being shown, or null when there is none.
    const NewsItem* getCurrentItem() const noexcept { return current.id.isNotEmpty() ? &current : nullptr; }

    // Hides the current item when id names it.
    void dismiss (const juce::String& id);

private:
    std::function<void (const NewsItem*)> onNews;
    NewsItem current;

    JUCE_DECLARE_NON_COPYABLE (NewsFeed)
};
} // namespace kestrand
