/*
 * Sets up the plug-in window in two steps: the constructor fixes the size limits and creates the
 * news feed, and a delayed call then builds the web view, binds the page's events to member
 * functions and starts the state timer. The optional probe has to exist before the browser options
 * are made, because they look at it to decide on an extra listener. Until there is a browser,
 * layout skips it and the painted title shows.
 */
#include "TonvaleEditor.h"

#include "DisplayAvailability.h"
#include "PageEventEmitter.h"
#include "PageNavigation.h"
#include "ServedPage.h"
#include "WebViewDataFolder.h"

namespace
{
constexpr int initialWidth = 900, initialHeight = 600;
constexpr int minWidth = 600, minHeight = 400, maxWidth = 1800, maxHeight = 1200;
// The same 3:2 as the initial, smallest and largest sizes: 900/600, 600/400 and 1800/1200 all give
// 1.5, so the limits and the fixed ratio agree.
constexpr double aspectRatio = 1.5;
constexpr int browserSetUpDelayMs = 15;
constexpr int stateEventsPerSecond = 30;
} // namespace

TonvaleEditor::TonvaleEditor (TonvaleProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p)
{
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    if (auto* aspectConstrainer = getConstrainer())
        aspectConstrainer->setFixedAspectRatio (aspectRatio);
    setSize (initialWidth, initialHeight);

    newsFeed = std::make_unique<kestrand::NewsFeed> ([this] (const kestrand::NewsItem*) { pushNews(); });

    // The window may be closed before the delay is over; the SafePointer is null by then and the
    // call does nothing.
    juce::Timer::callAfterDelay (browserSetUpDelayMs, [safe = juce::Component::SafePointer<TonvaleEditor> (this)]
    {
        if (safe != nullptr)
            safe->setUpBrowser();
    });
}

// The browser's listeners use the probe, so the browser goes first; left to the members' reverse
// declaration order, the probe would go before it. The timer stops ahead of both, so no state is
// built during the teardown.
TonvaleEditor::~TonvaleEditor()
{
    stopTimer();
    cachedPeaks.clear();
    newsFeed.reset();
    fileChooser.reset();
    browser.reset();
    probe.reset();
}

juce::WebBrowserComponent::Options TonvaleEditor::makeBrowserOptions()
{
    using Options = juce::WebBrowserComponent::Options;

    // The WebView2 settings take effect on Windows only. WebKitGTK has no options for
    // its data folder, colour or status bar: the data folder is put in place inside
    // the web view's own process (WebViewDataFolder.h).
    auto options = Options{}
        .withBackend (Options::Backend::webview2)
        .withWinWebView2Options (Options::WinWebView2{}
                                     .withUserDataFolder (webViewDataFolder())
                                     .withBackgroundColour (juce::Colour (0xff000000))
                                     .withStatusBarDisabled())
        .withNativeIntegrationEnabled()
       #if JUCE_LINUX || JUCE_BSD
        .withUserScript (pageToNativeAsciiScript())
       #endif
        .withResourceProvider ([] (const juce::String& path) { return servePageResource (path); });

    using Listener = void (TonvaleEditor::*) (const juce::var&);
    const std::pair<const char*, Listener> listeners[] = {
        { "param", &TonvaleEditor::onParamEvent },
        { "noteOn", &TonvaleEditor::onNoteOnEvent },
        { "noteOff", &TonvaleEditor::onNoteOffEvent },
        { "openFile", &TonvaleEditor::onOpenFileEvent },
        { "dropFile", &TonvaleEditor::onDropFileEvent },
        { "dropPath", &TonvaleEditor::onDropPathEvent },
        { "demo", &TonvaleEditor::onDemoEvent },
        { "resizeTo", &TonvaleEditor::onResizeToEvent },
        { "resetAll", &TonvaleEditor::onResetAllEvent },
        { "ready", &TonvaleEditor::onReadyEvent },
        { "newsDismiss", &TonvaleEditor::onNewsDismissEvent },
        { "newsOpen", &TonvaleEditor::onNewsOpenEvent },
        { "openUrl", &TonvaleEditor::onOpenUrlEvent },
        { "clear", &TonvaleEditor::onClearEvent },
    };
    // Plain entries, not a structured binding: C++17 does not let a lambda capture one.
    for (const auto& entry : listeners)
    {
        const auto listener = entry.second;
        options = options.withEventListener (entry.first, [this, eventName = juce::String (entry.first), listener] (const juce::var& payload)
        {
            // Logged before the handler runs, so the event's line comes ahead of whatever the
            // handler causes.
            if (probe != nullptr)
                probe->pageEventReceived (eventName);
            (this->*listener) (payload);
        });
    }
    // No null check inside: this listener is added only when the probe already exists, and the
    // probe outlives the browser.
    if (probe != nullptr)
        options = options.withEventListener (WebViewProbe::eventName, [this] (const juce::var& answer) { probe->pageAnswered (answer); });
    return options;
}

void TonvaleEditor::setUpBrowser()
{
    // Without a display the web view's process cannot start, and its broken pipe would
    // bring the host down: the fallback title stays instead.
    if (! canOpenDisplay())
        return;

    probe = WebViewProbe::fromEnvironment();
    browser = std::make_unique<OwnPageWebView> (makeBrowserOptions());
    addAndMakeVisible (*browser);
    // The editor got its size while there was no browser, so the new child is given its bounds
    // here.
    resized();
    browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    // Any generation but -1 now counts as unsent, so the next snapshot carries the peaks.
    lastPeaksSeq = -1;
    startTimerHz (stateEventsPerSecond);
}

void TonvaleEditor::resized()
{
    if (browser != nullptr)
        browser->setBounds (getLocalBounds());
}

void TonvaleEditor::paint (juce::Graphics& g)
{
    const int h = getHeight();
    g.fillAll (juce::Colour (0xff060708));

    g.setColour (juce::Colour (0xffeceef2));
    g.setFont (juce::FontOptions ((float) h * 0.06f, juce::Font::bold));
    g.drawText ("Tonvale Sampler", getLocalBounds(), juce::Justification::centred, false);

    g.setColour (juce::Colour (0xff5b616b));
    g.setFont (juce::FontOptions ((float) h * 0.022f));
    // Cutting an eighth off the top moves the centre down by a sixteenth: at a height of 600, 75
    // is cut and this line sits about 37 below the title's middle.
    g.drawText ("KESTRAND AUDIO", getLocalBounds().withTrimmedTop (h / 8), juce::Justification::centred, false);
}
