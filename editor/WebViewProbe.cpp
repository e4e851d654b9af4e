#include "WebViewProbe.h"

namespace
{
constexpr const char* storageKey = "tonvale.e2e.probe";
constexpr int stateWatchMs = 1500;
constexpr int newsWatchMs = 8000;
} // namespace

std::unique_ptr<WebViewProbe> WebViewProbe::fromEnvironment()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE", {});
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;
    return std::make_unique<WebViewProbe> (juce::File (path),
                                           juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_STORE", {}));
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

    // The news element once it shows (the feed's answer may come after "ready"), or its
    // state after a while; with TONVALE_WEBVIEW_PROBE_NEWS=dismiss it then clicks the
    // card's close button, as a user would.
    browser.evaluateJavascript (juce::String (R"JS(
(function () {
  var started = Date.now();
  (function look() {
    var box = document.getElementById('news');
    if (box && box.hidden && Date.now() - started < NEWS_WAIT) return setTimeout(look, 100);
    function text(id) { var e = document.getElementById(id); return e ? e.textContent : null; }
    var link = document.getElementById('newsLink');
    window.__JUCE__.backend.emitEvent(EVENT, { what: 'news', shown: !!box && !box.hidden,
      tag: text('newsTag'), title: text('newsTitle'), body: text('newsBody'), link: !!link && !link.hidden });
    if (DISMISS && box && !box.hidden) document.getElementById('newsX').click();
  })();
})())JS")
                                    .replace ("NEWS_WAIT", juce::String (newsWatchMs))
                                    .replace ("DISMISS", juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_NEWS", {}) == "dismiss" ? "true" : "false")
                                    .replace ("EVENT", juce::JSON::toString (juce::String (eventName))),
                                [] (juce::WebBrowserComponent::EvaluationResult) {});

    scheduleReport (browser);
}

// Every stateWatchMs while the page lives: what arrived and what the page shows of it,
// with where its controls are, so that a test can press them as a user would.
void WebViewProbe::scheduleReport (juce::WebBrowserComponent& browser)
{
    juce::Timer::callAfterDelay (stateWatchMs, [this, alive = alive, safe = juce::Component::SafePointer<juce::WebBrowserComponent> (&browser)]
    {
        if (! *alive || safe == nullptr)
            return;
        safe->evaluateJavascript (juce::String (R"JS(
(function () {
  function el(sel) { return document.querySelector(sel); }
  function text(sel) { var e = el(sel); return e ? e.textContent : null; }
  function rect(sel) {
    var e = el(sel);
    if (!e) return null;
    var r = e.getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
  }
  function on(sel) { var e = el(sel + ' .on'); return e ? e.dataset.v : null; }
  var w = window.__tonvaleProbe || { states: 0, withPeaks: 0, last: null };
  var s = w.last || {};
  window.__JUCE__.backend.emitEvent(EVENT, {
    what: 'states', states: w.states, withPeaks: w.withPeaks, seq: s.sample ? s.sample.seq : null,
    keys: Object.keys(s).length, stdNames: s.stdNames,
    shown: { names: text('#miNamesV'), fold: text('#miFoldV'), file: text('#fileName'), mode: on('#modeSeg'),
             naming: on('#nameSeg'), glide: el('#glSw') ? el('#glSw').getAttribute('aria-pressed') : null,
             volume: text('[data-k="volume"] .kn-value'), menu: el('#menu') ? !el('#menu').hidden : null,
             about: el('#aboutModal') ? !el('#aboutModal').hidden : null },
    at: { glSw: rect('#glSw'), mono: rect('#modeSeg [data-v="mono"]'), std: rect('#nameSeg [data-v="std"]'),
          volume: rect('[data-k="volume"] .kn-dial'), gear: rect('#gear'), miAbout: rect('#miAbout'),
          miReset: rect('#miReset'), aboutClose: rect('#aboutClose') } });
})())JS").replace ("EVENT", juce::JSON::toString (juce::String (eventName))),
                                  [] (juce::WebBrowserComponent::EvaluationResult) {});
        scheduleReport (*safe);
    });
}
