#pragma once

#include <juce_core/juce_core.h>

namespace kestrand
{
// One news item as the page shows it; an empty id means there is no item.
struct NewsItem
{
    juce::String id;
    juce::String tag;   // "UPDATE" or "NEWS"
    juce::String title;
    juce::String body;
    juce::String url;   // empty, or an address beginning with "https://"

    // The "news" payload: the five fields in this order.
    juce::var toVar() const;
};
} // namespace kestrand
