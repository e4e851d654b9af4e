/*
 * Copies the item's fields, empty ones included, into a dynamic object owned by the returned var.
 */
#include "NewsItem.h"

namespace kestrand
{
juce::var NewsItem::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("tag", tag);
    object->setProperty ("title", title);
    object->setProperty ("body", body);
    object->setProperty ("url", url);
    return juce::var (object);
}
} // namespace kestrand
