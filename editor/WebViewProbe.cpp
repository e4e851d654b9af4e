/*
 * Lets an end-to-end test watch and drive the page from outside, switched on by environment
 * variables and reporting to a text file. Scripts are injected into the page and run
 * asynchronously there; each sends its findings back as a page event, which the editor's listener
 * hands to pageAnswered to be appended as one line of JSON. Later steps run from one-shot timers,
 * which can fire after the probe or the browser has gone, so each first tests the shared alive
 * flag and a SafePointer to the browser.
 */
#include "WebViewProbe.h"

namespace
{
constexpr const char* storageKey = "tonvale.e2e.probe";
// Serves both as the interval between reports and as the head start given to the note, leave and
// panel steps, so changing it moves all of them.
constexpr int stateWatchMs = 1500;
constexpr int newsWatchMs = 8000;
} // namespace

// Gives null when no usable output path is set, which the editor takes as "no probe": it then adds
// no probe listener and logs nothing.
std::unique_ptr<WebViewProbe> WebViewProbe::fromEnvironment()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE", {});
    // juce::File expects an absolute path, so a relative one is refused just like an empty one.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;
    auto probe = std::make_unique<WebViewProbe> (juce::File (path),
                                                 juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_STORE", {}),
                                                 juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_PANELS", {}));
    const auto note = juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_NOTE", {});
    // containsOnly is also true for an empty string, hence the second test. A sign or a letter
    // leaves playNote at its default, while a number too large is clamped: "200" plays note 127.
    if (note.containsOnly ("0123456789") && note.isNotEmpty())
        probe->playNote = juce::jlimit (0, 127, note.getIntValue());
    return probe;
}

WebViewProbe::WebViewProbe (juce::File file, juce::String value, juce::String drop)
    : output (std::move (file)), valueToStore (std::move (value)), fileToDrop (std::move (drop))
{
    // Written on construction, which the editor does before it creates the browser, so this line
    // precedes every page event of the run.
    write ("opened");
}

// Timer callbacks still pending hold their own copy of alive. Clearing the flag makes them return
// before they touch the probe, so it has to be cleared here whatever else the destructor does.
WebViewProbe::~WebViewProbe()
{
    *alive = false;
    write ("closed");
}

void WebViewProbe::write (const juce::String& line)
{
    // Appends as UTF-8 without a byte order mark and closes the file again each time, so a test
    // can follow the file while the editor runs. Lines from an earlier run stay in place.
    output.appendText (line + "\n", false, false, "\n");
}

void WebViewProbe::pageEventReceived (const juce::String& name)
{
    write ("event " + name);
}

void WebViewProbe::pageAnswered (const juce::var& answer)
{
    // The one-line form keeps one answer to one line; line breaks inside strings are escaped by
    // the JSON.
    write ("probe " + juce::JSON::toString (answer, true));
}

// The words in capitals in the scripts are placeholders, replaced wherever they occur, so a script
// must not use them for anything else. Strings go in as JSON, which supplies the quotes and
// escapes. The first script reads the stored value before writing the new one, so a run can show
// what an earlier run left; an empty value writes nothing.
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
  var watch = window.__tonvaleProbe = { states: 0, withPeaks: 0, last: null, frames: 0, burst: 0 };
  watch.count = function () { // a few display frames at each report, not a frame loop of its own
    if (watch.burst > 0) return;
    watch.burst = 3;
    (function frame() { watch.frames++; if (--watch.burst > 0) requestAnimationFrame(frame); })();
  };
  requestAnimationFrame(watch.count);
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

    // Starts the repeating reports; they read the counters that the first script above has put on
    // the window object.
    scheduleReport (browser);

    // Asked to, the page plays one note through its own "noteOn" event, as its keyboard
    // would, once the first states have arrived.
    if (playNote >= 0)
        juce::Timer::callAfterDelay (stateWatchMs, [alive = alive, note = playNote, safe = juce::Component::SafePointer<juce::WebBrowserComponent> (&browser)]
        {
            // The flag stands for the probe and the SafePointer for the browser; the note was
            // copied into the lambda, so the probe itself is not used here.
            if (*alive && safe != nullptr)
                safe->evaluateJavascript ("window.__JUCE__.backend.emitEvent('noteOn', { note: " + juce::String (note) + ", vel: 1 });",
                                          [] (juce::WebBrowserComponent::EvaluationResult) {});
        });

    // Asked to, the first page then tries to leave for another address, or runs a script
    // of its own (history.back(), location.reload()), and, a little later, says where
    // it is: still on our page when the web view refused to go.
    const auto elsewhere = juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_LEAVE", {});
    // An address takes precedence over a script: with both variables set, the script is ignored.
    // The address is quoted as JSON, while the script is run just as it stands.
    const auto leaving = elsewhere.isNotEmpty() ? "location.href = " + juce::JSON::toString (elsewhere) + ";"
                                                : juce::SystemStats::getEnvironmentVariable ("TONVALE_WEBVIEW_PROBE_SCRIPT", {});
    // A reload or a trip back brings up a page that can report ready again. Without the flag that
    // page would leave in its turn, and so on without end.
    if (leaving.isNotEmpty() && ! leftOnce)
    {
        leftOnce = true;
        juce::Timer::callAfterDelay (stateWatchMs, [alive = alive, leaving, safe = juce::Component::SafePointer<juce::WebBrowserComponent> (&browser)]
        {
            if (! *alive || safe == nullptr)
                return;
            safe->evaluateJavascript (leaving, [] (juce::WebBrowserComponent::EvaluationResult) {});
            // This wait begins when the first one has ended, so the "after" answer comes about
            // 3000 ms after the page was ready.
            juce::Timer::callAfterDelay (stateWatchMs, [alive, safe]
            {
                // Tested again because the window may have closed during the second wait.
                if (! *alive || safe == nullptr)
                    return;
                safe->evaluateJavascript (juce::String (R"JS(
window.__JUCE__.backend.emitEvent(EVENT, { what: 'after', href: location.href, app: !!document.getElementById('app') });
)JS").replace ("EVENT", juce::JSON::toString (juce::String (eventName))),
                                          [] (juce::WebBrowserComponent::EvaluationResult) {});
            });
        });
    }
    // The path of the file to drop also switches on the whole panel run, the demo, click and key
    // steps included.
    if (fileToDrop.isNotEmpty())
        playPanels (browser);
}

// Every stateWatchMs while the page lives: what arrived and what the page shows of it,
// with where its controls are, so that a test can press them as a user would.
void WebViewProbe::scheduleReport (juce::WebBrowserComponent& browser)
{
    // The raw this is needed to schedule the next report and is valid only while alive is true, so
    // the flag must be tested before anything else.
    juce::Timer::callAfterDelay (stateWatchMs, [this, alive = alive, safe = juce::Component::SafePointer<juce::WebBrowserComponent> (&browser)]
    {
        if (! *alive || safe == nullptr)
            return;
        // A missing element gives null instead of an exception, so the rest of the report still
        // arrives. Positions are rounded centres in the page's viewport: left 10 and width 25 give
        // 22.5, reported as 23. Each report asks for a burst of three display frames but reads the
        // counter at once, so those frames show up in the next report: typically 3, then 6, then
        // 9. A count that stands still means the page is getting no display frames.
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
  if (w.count) requestAnimationFrame(w.count);
  var s = w.last || {};
  window.__JUCE__.backend.emitEvent(EVENT, {
    what: 'states', states: w.states, withPeaks: w.withPeaks, seq: s.sample ? s.sample.seq : null, frames: w.frames || 0,
    keys: Object.keys(s).length, stdNames: s.stdNames,
    shown: { names: text('#miNamesV'), fold: text('#miFoldV'), file: text('#fileName'), mode: on('#modeSeg'),
             naming: on('#nameSeg'), glide: el('#glSw') ? el('#glSw').getAttribute('aria-pressed') : null,
             volume: text('[data-k="volume"] .kn-value'), note: text('#noteBig'), menu: el('#menu') ? !el('#menu').hidden : null,
             about: el('#aboutModal') ? !el('#aboutModal').hidden : null,
             over: el('#wrap') ? el('#wrap').classList.contains('over') : null, toast: text('#toast'),
             notice: el('#toast') ? [el('#toast').textContent, el('#toast').classList.contains('show')] : null },
    at: { glSw: rect('#glSw'), mono: rect('#modeSeg [data-v="mono"]'), std: rect('#nameSeg [data-v="std"]'),
          volume: rect('[data-k="volume"] .kn-dial'), gear: rect('#gear'), miAbout: rect('#miAbout'),
          miReset: rect('#miReset'), aboutClose: rect('#aboutClose'), wrap: rect('#wrap'), wave: rect('#wrap'),
          demo: rect('#demoBtn') } });
})())JS").replace ("EVENT", juce::JSON::toString (juce::String (eventName))),
                                  [] (juce::WebBrowserComponent::EvaluationResult) {});
        // Each timer fires once, so the chain goes on only from here and ends at the first report
        // that finds the probe or the browser gone.
        scheduleReport (*safe);
    });
}

// Runs the page through demo, click, key and file drop in one script, started 2000 ms after the
// call, when some states should have arrived.
void WebViewProbe::playPanels (juce::WebBrowserComponent& browser)
{
    // Each step waits for what a user would wait for: the state that shows the change,
    // or, for a note, the playback snapshot of a sounding voice and then of silence.
    // Page events are synthetic here; the page's handlers take them as the user's.
    juce::Timer::callAfterDelay (stateWatchMs + 500, [alive = alive, drop = fileToDrop,
                                                      safe = juce::Component::SafePointer<juce::WebBrowserComponent> (&browser)]
    {
        if (! *alive || safe == nullptr)
            return;
        safe->evaluateJavascript (juce::String (R"JS(
(async function () {
  var out = { what: 'panels' };
  var last = null;
  window.__JUCE__.backend.addEventListener('state', function (s) { last = s; });
  function wait(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
  async function until(pred, ms) {
    for (var t = 0; t < ms; t += 40) { if (last && pred(last)) return true; await wait(40); }
    return false;
  }
  function text(id) { return document.getElementById(id).textContent; }
  var sounding = function (s) { return s.snap && s.snap.stage >= 0; };
  var silent = function (s) { return s.snap && s.snap.stage < 0; };
  function pointer(type, x, y) {
    var init = { clientX: x, clientY: y, pointerId: 1, bubbles: true, cancelable: true, button: 0 };
    var ev = typeof PointerEvent === 'function' ? new PointerEvent(type, init) : new MouseEvent(type, init);
    document.getElementById('wrap').dispatchEvent(ev);
  }
  function key(type, code) {
    window.dispatchEvent(new KeyboardEvent(type, { code: code, bubbles: true, cancelable: true }));
  }
  try {
    document.getElementById('demoBtn').click();
    var demo = await until(function (s) { return s.sample && s.sample.loaded && /demo/.test(s.sample.name); }, 8000);
    await wait(400);
    var wave = document.getElementById('wave');
    var px = wave.getContext('2d').getImageData(0, 0, wave.width, wave.height).data, lit = 0;
    for (var i = 3; i < px.length; i += 4) if (px[i] > 0) lit++;
    out.demo = { loaded: demo, file: text('fileName'), note: text('noteBig'), cents: text('cents'),
                 sub: text('sub'), root: text('rootTxt'), litPixels: lit, pixels: wave.width * wave.height };
    await until(silent, 3000);

    var r = document.getElementById('wrap').getBoundingClientRect();
    pointer('pointerdown', r.left + r.width / 2, r.top + r.height / 2);
    var clickSounds = await until(sounding, 3000);
    pointer('pointerup', r.left + r.width / 2, r.top + r.height / 2);
    out.click = { sounded: clickSounds, silentAfter: await until(silent, 5000) };

    key('keydown', 'KeyA');
    var keySounds = await until(sounding, 3000);
    key('keyup', 'KeyA');
    out.key = { sounded: keySounds, silentAfter: await until(silent, 5000) };

    var uri = 'file://' + DROP.split('/').map(encodeURIComponent).join('/');
    var name = DROP.slice(DROP.lastIndexOf('/') + 1);
    var data = { 'text/uri-list': uri + '\r\n' };
    var drop = new Event('drop', { bubbles: true, cancelable: true });
    Object.defineProperty(drop, 'dataTransfer', { value: { files: [], getData: function (t) { return data[t] || ''; } } });
    document.body.dispatchEvent(drop);
    out.drop = { uri: uri, notice: text('toast'),
                 loaded: await until(function (s) { return s.sample && s.sample.loaded && s.sample.name === name; }, 8000) };
    await wait(400);
    out.drop.file = text('fileName');
    out.drop.meta = text('meta');
  } catch (e) {
    out.error = String(e);
  }
  window.__JUCE__.backend.emitEvent(EVENT, out);
})())JS").replace ("DROP", juce::JSON::toString (drop))
         .replace ("EVENT", juce::JSON::toString (juce::String (eventName))),
                                  [] (juce::WebBrowserComponent::EvaluationResult) {});
    });
}
