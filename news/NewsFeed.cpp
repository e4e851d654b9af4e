/*
 * Stores the change callback and forgets the current item once a dismissal names its non-empty id.
 */
#include "NewsFeed.h"

namespace kestrand
{
NewsFeed::NewsFeed (std::function<void (const NewsItem*)> onNewsChanged)
    : onNews (std::move (onNewsChanged))
{
}

NewsFeed::~NewsFeed() = default;

void NewsFeed::dismiss (const juce::String& id)
{
    if (id.isEmpty() || id != current.id)
        return;
    current = {};
}
} // namespace kestrand
