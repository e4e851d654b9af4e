#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <memory>

// A witness for the end-to-end tests, which can see neither inside the page nor into
// the program. It exists only while the environment variable TONVALE_WEBVIEW_PROBE
// names a file; otherwise the editor has none and nothing of this runs. It appends
// one line per page event received, and, after each "ready", the page's answers to a
// fixed script: its title, whether its skeleton is there, the "state" events it has
// received and what it shows of them, and a value it finds under one local-storage key
// and replaces with TONVALE_WEBVIEW_PROBE_STORE; when TONVALE_WEBVIEW_PROBE_NOTE holds a
// MIDI note number, the second script also plays that note through the page's "noteOn"
// event, as the page's keyboard would. The script answers through the page's
// own bridge, as the event eventName, since JUCE's Linux web view loses the results of
// evaluateJavascript.
class WebViewProbe
{
public:
    static std::unique_ptr<WebViewProbe> fromEnvironment();

    explicit WebViewProbe (juce::File output, juce::String valueToStore);
    ~WebViewProbe();

    static constexpr const char* eventName = "tonvaleProbe";
    int playNote = -1; // none

    void pageEventReceived (const juce::String& name);
    void pageReady (juce::WebBrowserComponent& browser);
    void pageAnswered (const juce::var& answer);

private:
    void write (const juce::String& line);

    juce::File output;
    juce::String valueToStore;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
