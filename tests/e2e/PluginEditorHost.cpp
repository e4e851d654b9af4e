// Hosts the built VST3 with JUCE's own hosting code and opens its editor in a window,
// as a host would, for the end-to-end runs under Xvfb.
//   e2e_plugin_host <bundle> <openings> <seconds per opening> <screenshot prefix or ""> [names] [play]
// "names" sets the standard octave names and turns the root fold off before the first
// opening. "play" runs the plug-in's audio callback on a thread of its own, as a host's
// audio device would, so that notes sound and the playback snapshot moves. "killchild"
// kills the web view's process with SIGKILL (as a crash or the OOM killer would) before
// each close, measures this process's CPU time over the next 1.5 s and fails when that
// is more than a quarter of the time, or when the close then takes more than 2 s. Each opening's page answers go to $TONVALE_WEBVIEW_PROBE (the plug-in reads
// it); before each opening TONVALE_WEBVIEW_PROBE_STORE is set to "plugin-<n>". While
// opening n is up, its window is saved to <prefix>-<n>.png. Exit code 0 when the editor
// opened each time and no web-view process outlived its editor.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

namespace
{
// Xvfb has no window manager, and Xlib's default handler ends the process on the
// first BadAtom or BadWindow; JUCE installs a forgiving one only in its standalone
// applications. The handler is global to the process, so it also covers the
// plug-in's own connection.
void installForgivingXErrorHandler()
{
    if (void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
    }
}

std::set<int> childrenOf (int pid)
{
    std::set<int> children;
    for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        for (const auto& token : juce::StringArray::fromTokens (task.getChildFile ("children").loadFileAsString(), " ", ""))
            if (token.trim().isNotEmpty())
                children.insert (token.getIntValue());
    return children;
}

// Calls processBlock every 10 ms with 512 frames: no device, but the plug-in cannot
// tell the difference.
class AudioCallbackThread : public juce::Thread
{
public:
    explicit AudioCallbackThread (juce::AudioPluginInstance& p) : juce::Thread ("e2e audio"), plugin (p) {}
    ~AudioCallbackThread() override { stopThread (2000); }

    void run() override
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        while (! threadShouldExit())
        {
            audio.clear();
            midi.clear();
            plugin.processBlock (audio, midi);
            wait (10);
        }
    }

private:
    juce::AudioPluginInstance& plugin;
};

double cpuSecondsOfThisProcess()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
         + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) / 1.0e6;
}

// Runs a step that may block for ever, and ends the process when it does not return
// within the time: the run must report a hang, not become one.
template <typename Step>
double millisecondsTaken (Step&& step, int limitMs, const char* what)
{
    std::atomic<bool> done { false };
    std::thread watchdog ([&]
    {
        for (int waited = 0; waited < limitMs && ! done; waited += 50)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        if (! done)
        {
            std::cerr << what << " did not return within " << limitMs << " ms" << std::endl;
            _exit (1);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto taken = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    done = true;
    watchdog.join();
    return taken;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::cerr << "usage: e2e_plugin_host <bundle> <openings> <seconds> <screenshot prefix> [names]\n";
        return 2;
    }
    const juce::String bundle (argv[1]);
    const int openings = std::atoi (argv[2]);
    const int seconds = std::atoi (argv[3]);
    const juce::String screenshots (argv[4]);
    bool setNames = false, play = false, killChild = false;
    for (int i = 5; i < argc; ++i)
    {
        setNames = setNames || std::string (argv[i]) == "names";
        play = play || std::string (argv[i]) == "play";
        killChild = killChild || std::string (argv[i]) == "killchild";
    }

    installForgivingXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat (0)->findAllTypesForFile (types, bundle);
    if (types.isEmpty())
    {
        std::cerr << "no plug-in in " << bundle << "\n";
        return 1;
    }
    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], 48000.0, 512, error);
    if (instance == nullptr)
    {
        std::cerr << "could not create the plug-in: " << error << "\n";
        return 1;
    }
    instance->setPlayConfigDetails (0, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    if (setNames)
        for (auto* p : instance->getParameters())
        {
            const auto name = p->getName (100);
            if (name == "Standard Octave Names") p->setValueNotifyingHost (1.0f);
            if (name == "Root In Octave 4") p->setValueNotifyingHost (0.0f);
        }

    std::unique_ptr<AudioCallbackThread> audioThread;
    if (play)
    {
        audioThread = std::make_unique<AudioCallbackThread> (*instance);
        audioThread->startThread (juce::Thread::Priority::high);
    }

    // The openings run one after another on JUCE's message loop.
    const auto before = childrenOf (getpid());
    int failures = 0;
    std::unique_ptr<juce::DocumentWindow> window;
    std::function<void (int)> open;
    open = [&] (int opening)
    {
        if (opening > openings)
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        setenv ("TONVALE_WEBVIEW_PROBE_STORE", ("plugin-" + std::to_string (opening)).c_str(), 1);
        // Without a display a headless host still asks for the editor, but has no
        // window to put it in.
        const bool headless = juce::Desktop::getInstance().getDisplays().displays.isEmpty();
        window = std::make_unique<juce::DocumentWindow> ("Tonvale Sampler (hosted)", juce::Colours::black, 0, ! headless);
        window->setUsingNativeTitleBar (true);
        auto* editor = instance->createEditorIfNeeded();
        if (editor == nullptr)
        {
            std::cerr << "no editor\n";
            ++failures;
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        window->setContentNonOwned (editor, true);
        window->setTopLeftPosition (20, 20);
        window->setVisible (true);

        const auto close = [&, opening, editor]
        {
            if (screenshots.isNotEmpty() && window->getWindowHandle() != nullptr)
            {
                const auto shot = screenshots + "-" + juce::String (opening) + ".png";
                // The window alone, so that the driver can tell the page from the fallback title.
                const auto id = juce::String ((juce::pointer_sized_uint) window->getWindowHandle());
                const auto command = "import -window " + id + " '" + shot + "'";
                if (std::system (command.toRawUTF8()) == 0)
                    std::cout << "screenshot: " << shot << std::endl;
            }
            const auto closeMs = millisecondsTaken ([&]
            {
                window->clearContentComponent();
                delete editor;
                window.reset();
            }, 10000, "closing the editor");
            std::cout << "opening " << opening << ": close took " << juce::roundToInt (closeMs) << " ms" << std::endl;
            if (killChild && closeMs > 2000.0)
            {
                std::cerr << "opening " << opening << ": closing the editor took " << closeMs << " ms\n";
                ++failures;
            }
            // The web view's process goes with the editor.
            juce::Timer::callAfterDelay (2000, [&, opening]
            {
                for (int child : childrenOf (getpid()))
                    if (before.count (child) == 0)
                    {
                        std::cerr << "opening " << opening << " left the child process " << child << "\n";
                        ++failures;
                    }
                open (opening + 1);
            });
        };
        juce::Timer::callAfterDelay (seconds * 1000, [&, opening, close]
        {
            if (! killChild)
                return close();
            int killed = 0;
            for (int child : childrenOf (getpid()))
                if (before.count (child) == 0 && kill (child, SIGKILL) == 0)
                    ++killed;
            if (killed == 0)
            {
                std::cerr << "opening " << opening << ": no web-view process to kill\n";
                ++failures;
            }
            const double cpuBefore = cpuSecondsOfThisProcess();
            juce::Timer::callAfterDelay (1500, [&, opening, close, cpuBefore]
            {
                const double cpu = cpuSecondsOfThisProcess() - cpuBefore;
                std::cout << "opening " << opening << ": " << juce::String (cpu, 3) << " s of CPU in the 1.5 s after the web view was killed" << std::endl;
                if (cpu > 0.375)
                {
                    std::cerr << "opening " << opening << ": a thread keeps a core busy after the web view died\n";
                    ++failures;
                }
                close();
            });
        });
    };
    juce::MessageManager::callAsync ([&] { open (1); });
    juce::MessageManager::getInstance()->runDispatchLoop();

    audioThread.reset();
    instance->releaseResources();
    instance.reset();
    return failures == 0 ? 0 : 1;
}
