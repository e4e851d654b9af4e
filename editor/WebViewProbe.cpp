#include "WebViewProbe.h"

namespace
{
constexpr const char* storageKey = "tonvale.e2e.probe";
constexpr int stateWatchMs = 1500;
} // namespace

std::unique_ptr<WebViewProbe> WebViewProbe::fromEnvironment()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE", {});
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;
    auto probe = std::make_unique<WebViewProbe> (juce::File (path),
                                                 juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_STORE", {}));
    const auto note = juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_NOTE", {});
    if (note.containsOnly ("0123456789") && note.isNotEmpty())
        probe->playNote = juce::jlimit (0, 127, note.getIntValue());
    return probe;
}

WebViewProbe::WebViewProbe (juce::File file, juce::String value)
    : output (std::move (file)), valueToStore (std::move (value))
{
    write ("opened");
}

WebViewProbe::~WebViewProbe()
{
    *alive = false;
    write ("closed");
}

void WebViewProbe::write (const juce::String& line)
{
    output.appendText (line + "\n", false, false, "\n");
}

void WebViewProbe::pageEventReceived (const juce::String& name)
{
    write ("event " + name);
}

void WebViewProbe::pageAnswered (const juce::var& answer)
{
    write ("probe " + juce::JSON::toString (answer, true));
}

void WebViewProbe::pageReady (juce::WebBrowserComponent& browser)
{
    // The first script reads the page and starts counting "state" events on the page's
    // own bridge; the second, a little later, reports what arrived and what the page
    // shows of it.
    browser.evaluateJavascript (juce::String (R"JS(
(function () {
  var out = { what: 'page', title: document.title, app: !!document.getElementById('app'),
              news: !!document.getElementById('news') };
  try {
    out.stored = localStorage.getItem(KEY);
    if (STORE !== '') localStorage.setItem(KEY, STORE);
  } catch (e) { out.storageError = String(e); }
  var watch = window.__tonvaleProbe = { states: 0, withPeaks: 0, last: null };
  window.__JUCE__.backend.addEventListener('state', function (s) {
    watch.states++;
    if (s && s.sample && Array.isArray(s.sample.peaks)) watch.withPeaks++;
    watch.last = s;
  });
  window.__JUCE__.backend.emitEvent(EVENT, out);
})())JS")
                                    .replace ("KEY", juce::JSON::toString (juce::String (storageKey)))
                                    .replace ("STORE", juce::JSON::toString (valueToStore))
                                    .replace ("EVENT", juce::JSON::toString (juce::String (eventName))),
                                [] (juce::WebBrowserComponent::EvaluationResult) {});

    const int note = playNote;
    juce::Timer::callAfterDelay (stateWatchMs, [alive = alive, note, safe = juce::Component::SafePointer<juce::WebBrowserComponent> (&browser)]
    {
        if (! *alive || safe == nullptr)
            return;
        safe->evaluateJavascript (juce::String (R"JS(
(function () {
  function text(id) { var e = document.getElementById(id); return e ? e.textContent : null; }
  var w = window.__tonvaleProbe || { states: 0, withPeaks: 0, last: null };
  var s = w.last || {};
  if (NOTE >= 0) window.__JUCE__.backend.emitEvent('noteOn', { note: NOTE, vel: 1 });
  window.__JUCE__.backend.emitEvent(EVENT, {
    what: 'states', states: w.states, withPeaks: w.withPeaks, seq: s.sample ? s.sample.seq : null,
    keys: Object.keys(s).length, stdNames: s.stdNames,
    shown: { names: text('miNamesV'), fold: text('miFoldV'), file: text('fileName') } });
})())JS").replace ("EVENT", juce::JSON::toString (juce::String (eventName)))
                                      .replace ("NOTE", juce::String (note)),
                                  [] (juce::WebBrowserComponent::EvaluationResult) {});
    });
}
