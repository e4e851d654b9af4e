#include "StandaloneQuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>

namespace
{
int quitPipe[2] { -1, -1 };

// Only async-signal-safe work here: the quit itself runs on the message thread.
void onQuitSignal (int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = write (quitPipe[1], &byte, 1);
}

void onQuitPipeReadable (int fd)
{
    char drained[16];
    while (read (fd, drained, sizeof (drained)) > 0) {}
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace

void installStandaloneQuitSignals()
{
    if (! juce::JUCEApplicationBase::isStandaloneApp() || quitPipe[0] >= 0)
        return;
    // Close-on-exec, so the web view's process does not inherit the pipe.
    if (pipe2 (quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        quitPipe[0] = quitPipe[1] = -1;
        return;
    }
    juce::LinuxEventLoop::registerFdCallback (quitPipe[0], onQuitPipeReadable);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
}
#else
void installStandaloneQuitSignals() {}
#endif
