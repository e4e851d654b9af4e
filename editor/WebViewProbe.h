#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <memory>

// A witness for the end-to-end tests, which can see neither inside the page nor into
// the program. It exists only while the environment variable TONVALE_WEBVIEW_PROBE
// names a file; otherwise the editor has none and nothing of this runs. It appends
// one line per page event received, and, after each "ready", the page's answers to a
// fixed script: its title, whether its skeleton is there, then repeatedly the "state"
// events it has received, what it shows of them (the drop highlight and the last
// notice among it) and where some controls sit, and a
// value it finds under one local-storage key
// and replaces with TONVALE_WEBVIEW_PROBE_STORE; and the news element once it shows,
// whose close button it then clicks when TONVALE_WEBVIEW_PROBE_NEWS is "dismiss". The
// scripts answer through the page's own bridge, as the event eventName, since JUCE's
// Linux web view loses the results of evaluateJavascript. When
// TONVALE_WEBVIEW_PROBE_LEAVE names an address, the page then tries to go there and
// afterwards reports the address it is on; TONVALE_WEBVIEW_PROBE_SCRIPT does the same
// with a script of the page's own (history.back(), location.reload()), run by the
// first page only. When TONVALE_WEBVIEW_PROBE_PANELS names an
// audio file, a third script plays the page as a user would (Demo, a click on the
// waveform, a computer key, that file dropped as a file address) and reports what the
// page showed and what the playback snapshot did after each step. When
// TONVALE_WEBVIEW_PROBE_NOTE holds a MIDI note number, the page plays that note once
// through its "noteOn" event, as its keyboard would.
class WebViewProbe
{
public:
    static std::unique_ptr<WebViewProbe> fromEnvironment();

    WebViewProbe (juce::File output, juce::String valueToStore, juce::String fileToDrop = {});
    ~WebViewProbe();

    static constexpr const char* eventName = "tonvaleProbe";
    int playNote = -1; // none

    void pageEventReceived (const juce::String& name);
    void pageReady (juce::WebBrowserComponent& browser);
    void pageAnswered (const juce::var& answer);

private:
    void write (const juce::String& line);
    void scheduleReport (juce::WebBrowserComponent& browser);
    void playPanels (juce::WebBrowserComponent& browser);

    juce::File output;
    juce::String valueToStore;
    juce::String fileToDrop;
    bool leftOnce = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
