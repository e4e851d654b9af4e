#include "PageEventEmitter.h"

juce::String makePageEventScript (const juce::Identifier& eventId, const juce::var& payload)
{
    const auto json = juce::JSON::toString (payload, juce::JSON::FormatOptions{}
                                                         .withSpacing (juce::JSON::Spacing::singleLine)
                                                         .withMaxDecimalPlaces (15)
                                                         .withEncoding (juce::JSON::Encoding::ascii));
    // The JSON travels inside a single-quoted script string, so its own escapes are
    // escaped once more, as JUCE does.
    const auto escaped = json.replace ("\\", "\\\\").replace ("'", "\\'");
    return "window.__JUCE__.backend.emitByBackend(" + eventId.toString().quoted() + ", " + escaped.quoted ('\'') + ");";
}

void emitToPageIfVisible (juce::WebBrowserComponent& browser, const juce::Identifier& eventId, const juce::var& payload)
{
    if (browser.isVisible())
        browser.evaluateJavascript (makePageEventScript (eventId, payload));
}
