/*
 * Builds the drag payloads: a drop is the phase object with files and text added.
 */
#include "ExternalDrop.h"

juce::var makeExternalDragPhase (const char* phase)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("phase", phase);
    // The var holds a counted reference, so the object needs no delete.
    return juce::var (object);
}

juce::var makeExternalDropPayload (const juce::StringArray& files, const juce::String& text)
{
    juce::Array<juce::var> paths;
    juce::StringArray others;
    for (const auto& entry : files)
    {
        if (juce::File::isAbsolutePath (entry))
            paths.add (entry);
        else
            others.add (entry);
    }
    auto payload = makeExternalDragPhase ("drop");
    payload.getDynamicObject()->setProperty ("files", paths);
    // Any non-path entry displaces the text argument: "/a.wav" and "b" give files ["/a.wav"] and
    // text "b".
    payload.getDynamicObject()->setProperty ("text", others.isEmpty() ? text : others.joinIntoString ("\n"));
    return payload;
}
