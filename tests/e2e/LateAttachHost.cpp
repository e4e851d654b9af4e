// Hosts the built VST3 through its bare interfaces as a host that attaches the editor
// late does: it gives the plug-in no run loop until the editor's view is attached to a
// window, so JUCE's plug-in wrapper runs its messages on a thread of its own until then,
// and ends that thread at the attachment. The editor is created, left alone until its
// web view has started on that thread, then attached; the host then runs the run loop
// it handed over for a while and closes the editor.
//   e2e_late_attach_host <bundle> <seconds attached>
// Exit code 0 when the web view was started on the wrapper's thread, its process is
// still alive at the end, the close returned within 2 s and no web-view process
// outlived the editor. The page's answers go to $TONVALE_WEBVIEW_PROBE.
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <iostream>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Steinberg;

namespace
{
using Clock = std::chrono::steady_clock;

std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::vector<int> threadsOfThisProcess()
{
    std::vector<int> tids;
    if (DIR* dir = opendir ("/proc/self/task"))
    {
        while (const dirent* entry = readdir (dir))
            if (entry->d_name[0] != '.')
                tids.push_back (std::atoi (entry->d_name));
        closedir (dir);
    }
    return tids;
}

// Each child of this process, with the thread that forked it.
std::map<int, int> childrenByForkingThread()
{
    std::map<int, int> children;
    for (int tid : threadsOfThisProcess())
    {
        std::istringstream list (readFile ("/proc/self/task/" + std::to_string (tid) + "/children"));
        for (int child; list >> child;)
            children[child] = tid;
    }
    return children;
}

bool alive (int pid)
{
    const auto stat = readFile ("/proc/" + std::to_string (pid) + "/stat");
    const auto end = stat.rfind (')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// A reference-counted object would be deleted by the plug-in's last release; these
// live on the stack of main for the whole run.
#define TONVALE_STATIC_REFCOUNT \
    uint32 PLUGIN_API addRef() override { return 1; } \
    uint32 PLUGIN_API release() override { return 1; }

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Vst::IHostApplication::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    TONVALE_STATIC_REFCOUNT

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Tonvale late-attach host";
        for (size_t i = 0; i <= std::strlen (text); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

// The window's frame, which is also where the plug-in finds the host's run loop.
class Frame final : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, IPlugFrame::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    TONVALE_STATIC_REFCOUNT

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        return view != nullptr && size != nullptr ? view->onSize (size) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.emplace_back (handler, fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto it = handlers.begin(); it != handlers.end();)
            it = it->first == handler ? handlers.erase (it) : it + 1;
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        timers[handler] = { std::chrono::milliseconds (ms), Clock::now() + std::chrono::milliseconds (ms) };
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (handler);
        return kResultOk;
    }

    // The host's event loop: one pass of at most 10 ms.
    void runOnce()
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.second, POLLIN, 0 });
        poll (fds.data(), fds.size(), 10);
        const auto ready = handlers;
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents != 0)
                ready[i].first->onFDIsSet (ready[i].second);
        const auto now = Clock::now();
        for (auto& [handler, timer] : std::map (timers))
            if (now >= timer.second && timers.count (handler) != 0)
            {
                timers[handler].second = now + timer.first;
                handler->onTimer();
            }
    }

private:
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::map<Linux::ITimerHandler*, std::pair<std::chrono::milliseconds, Clock::time_point>> timers;
};

template <typename Interface>
Interface* queried (FUnknown* object)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
}

int fail (const std::string& message)
{
    std::cerr << "FAIL: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: e2e_late_attach_host <bundle> <seconds attached>\n";
        return 2;
    }
    const std::string bundle (argv[1]);
    const int seconds = std::atoi (argv[2]);
    std::string name = bundle.substr (bundle.find_last_of ('/') + 1);
    name = name.substr (0, name.rfind (".vst3"));
    const auto library = bundle + "/Contents/x86_64-linux/" + name + ".so";

    // Xvfb has no window manager; Xlib's default handler would end the process on the
    // first BadWindow. The handler is the library's, so the plug-in's connection has it too.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    void* module = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail (std::string ("cannot load the module: ") + dlerror());
    using ModuleEntry = bool (*) (void*);
    using GetFactory = IPluginFactory* (*)();
    auto entry = reinterpret_cast<ModuleEntry> (dlsym (module, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr || ! entry (module))
        return fail ("the module has no usable entry points");
    IPluginFactory* factory = getFactory();

    HostApplication host;
    Vst::IComponent* component = nullptr;
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
    }
    if (component == nullptr || component->initialize (&host) != kResultOk)
        return fail ("no audio component");
    TUID controllerId {};
    Vst::IEditController* controller = nullptr;
    if (component->getControllerClassId (controllerId) == kResultOk)
        factory->createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));
    if (controller == nullptr || controller->initialize (&host) != kResultOk)
        return fail ("no edit controller");
    auto* componentPoint = queried<Vst::IConnectionPoint> (component);
    auto* controllerPoint = queried<Vst::IConnectionPoint> (controller);
    if (componentPoint == nullptr || controllerPoint == nullptr)
        return fail ("the component and its controller cannot be connected");
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    const auto before = childrenByForkingThread();
    IPlugView* view = controller->createView (Vst::ViewType::kEditor);
    if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return fail ("no X11 editor view");

    // Not attached yet: the wrapper's own thread runs the editor's set-up timer.
    int child = 0, forkingThread = 0;
    for (int i = 0; i < 200 && child == 0; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        for (const auto& [pid, tid] : childrenByForkingThread())
            if (before.count (pid) == 0)
                child = pid, forkingThread = tid;
    }
    if (child == 0)
        return fail ("the editor started no web view before it was attached");
    std::cout << "web view " << child << " forked by thread " << forkingThread << " of process " << getpid() << std::endl;
    if (forkingThread == getpid())
        return fail ("the web view was started on the host's own thread, not on the wrapper's");
    std::this_thread::sleep_for (std::chrono::milliseconds (500));

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return fail ("no display");
    ViewRect size {};
    view->getSize (&size);
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 20, 20,
                                               (unsigned) std::max (1, size.getWidth()), (unsigned) std::max (1, size.getHeight()), 0, 0, 0);
    XStoreName (display, window, "Tonvale Sampler (attached late)");
    XMapWindow (display, window);
    XFlush (display);

    Frame frame;
    view->setFrame (&frame);
    if (view->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) != kResultOk)
        return fail ("the view refused the window");
    const auto threads = threadsOfThisProcess();
    if (std::find (threads.begin(), threads.end(), forkingThread) != threads.end())
        return fail ("the wrapper's thread did not end at the attachment: nothing here is attached late any more");
    std::cout << "attached; the thread that forked the web view has ended" << std::endl;

    for (const auto end = Clock::now() + std::chrono::seconds (seconds); Clock::now() < end;)
    {
        frame.runOnce();
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }
    }
    int failures = 0;
    if (! alive (child))
        failures += fail ("the web view's process " + std::to_string (child) + " died after the editor was attached");

    // A close that waits for ever must still end the run.
    std::atomic<bool> closed { false };
    std::thread watchdog ([&closed]
    {
        for (int i = 0; i < 100 && ! closed; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (! closed)
        {
            std::cerr << "FAIL: closing the editor did not return within 10 s" << std::endl;
            _exit (1);
        }
    });
    const auto closeStart = Clock::now();
    view->removed();
    view->setFrame (nullptr);
    view->release();
    const auto closeMs = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - closeStart).count();
    closed = true;
    watchdog.join();
    std::cout << "close took " << closeMs << " ms" << std::endl;
    if (closeMs > 2000)
        failures += fail ("closing the editor took " + std::to_string (closeMs) + " ms");

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();

    // The web view's process goes with the editor.
    std::this_thread::sleep_for (std::chrono::seconds (2));
    for (const auto& [pid, tid] : childrenByForkingThread())
        if (before.count (pid) == 0 && alive (pid))
            failures += fail ("the web view's process " + std::to_string (pid) + " outlived the editor");
    // The module stays loaded: JUCE's threads and the page's process helper may still
    // refer to it until this process ends.
    return failures == 0 ? 0 : 1;
}
