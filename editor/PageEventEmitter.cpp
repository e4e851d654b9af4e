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
    // The web view's process answers every evaluation; a callback for each keeps JUCE's
    // queue of answers in step (and its debug assertion quiet).
    if (browser.isVisible())
        browser.evaluateJavascript (makePageEventScript (eventId, payload), [] (juce::WebBrowserComponent::EvaluationResult) {});
}

const char* pageToNativeAsciiScript()
{
    return R"JS((function () {
  var bridge = window.__JUCE__;
  if (!bridge || typeof bridge.postMessage !== 'function') return;
  var post = bridge.postMessage;
  bridge.postMessage = function (text) {
    if (typeof text === 'string')
      text = text.replace(/[\u007f-\uffff]/g, function (c) {
        return '\\u' + ('000' + c.charCodeAt(0).toString(16)).slice(-4);
      });
    return post.call(bridge, text);
  };
})();)JS";
}
