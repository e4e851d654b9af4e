#pragma once

#include "BrowserLaunch.h"

#include "NewsFeed.h"
#include "TonvaleProcessor.h"
#include "WebViewProbe.h"

#include <juce_gui_extra/juce_gui_extra.h>
#include <functional>
#include <memory>

// The plug-in's window: one web view showing the embedded page, bridged to the
// processor through the page's named events and a 30 Hz "state" event. Beneath the
// web view it paints a plain title, which shows while no page covers it. Files and
// text dragged in from other programs come to the editor, not the page (ExternalDrop.h).
class TonvaleEditor : public juce::AudioProcessorEditor,
                      public juce::Timer,
                      public juce::FileDragAndDropTarget,
                      public juce::TextDragAndDropTarget
{
public:
    explicit TonvaleEditor (TonvaleProcessor& processor);
    ~TonvaleEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The "state" payload; marks the peaks as sent when it carries them.
    juce::var buildStateSnapshot();
    // The script that sends the next "state", or nothing when it would repeat the last
    // one sent since the page's last "ready".
    juce::String takeStateScript();
    // Sends the news feed's current item (or null) to the page.
    void pushNews();

    // The page's events, one listener each; every payload is the page's JSON object.
    void onParamEvent (const juce::var& payload);
    void onNoteOnEvent (const juce::var& payload);
    void onNoteOffEvent (const juce::var& payload);
    void onOpenFileEvent (const juce::var& payload);
    void onDropFileEvent (const juce::var& payload);
    void onDropPathEvent (const juce::var& payload);
    void onDemoEvent (const juce::var& payload);
    void onResizeToEvent (const juce::var& payload);
    void onResetAllEvent (const juce::var& payload);
    void onReadyEvent (const juce::var& payload);
    void onNewsDismissEvent (const juce::var& payload);
    void onNewsOpenEvent (const juce::var& payload);
    void onOpenUrlEvent (const juce::var& payload);
    void onClearEvent (const juce::var& payload);

    bool hasWebView() const noexcept { return browser != nullptr; }

    // Every drag from another program is taken, so that the page can say why it
    // refuses one; each step goes to the page as "externalDrop".
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;
    bool isInterestedInTextDrag (const juce::String&) override { return true; }
    void textDragEnter (const juce::String&, int, int) override;
    void textDragExit (const juce::String&) override;
    void textDropped (const juce::String& text, int, int) override;

    // Hands an "externalDrop" payload to the page; the tests put a recorder in its place.
    std::function<void (const juce::var&)> passDropToPage = [this] (const juce::var& payload) { emitExternalDrop (payload); };

    // Opens a link for "openUrl" and "newsOpen" in the default browser, without a shell;
    // the tests and the fuzzer put a stub in its place.
    std::function<void (const juce::String&)> openLink = [] (const juce::String& address) { openAddressInBrowser (address); };

private:
    void setUpBrowser();
    juce::WebBrowserComponent::Options makeBrowserOptions();
    void onSampleFileChosen (const juce::FileChooser& chooser);
    void emitExternalDrop (const juce::var& payload);

    TonvaleProcessor& processorRef;
    std::unique_ptr<juce::WebBrowserComponent> browser;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<kestrand::NewsFeed> newsFeed;
    int lastPeaksSeq = -1;
    juce::String lastStateScript; // the last "state" sent, as its script text
    juce::Array<juce::var> cachedPeaks;
    std::unique_ptr<WebViewProbe> probe; // only in end-to-end runs, see WebViewProbe.h

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvaleEditor)
};
