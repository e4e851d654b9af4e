#include "WebViewChild.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <cstdlib>
 #include <fstream>
 #include <iterator>
 #include <string>
 #include <thread>
 #include <vector>
 #include <poll.h>
 #include <sys/prctl.h>
 #include <sys/stat.h>
 #include <unistd.h>

namespace
{
// A plain constant: other files' static initialisers call in here before this file's would run.
constexpr const char* childFlag = "--juce-gtkwebkitfork-child";

std::vector<std::string> commandLine()
{
    std::ifstream cmdline ("/proc/self/cmdline", std::ios::binary);
    const std::string all ((std::istreambuf_iterator<char> (cmdline)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < all.size();)
    {
        const auto end = all.find ('\0', start);
        args.push_back (all.substr (start, (end == std::string::npos ? all.size() : end) - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return args;
}

// JUCE passes the child's end of the command pipe right after the flag.
int commandPipeFd (const std::vector<std::string>& args)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
    {
        if (args[i] != childFlag)
            continue;
        char* end = nullptr;
        const long fd = std::strtol (args[i + 1].c_str(), &end, 10);
        struct stat info {};
        if (end == args[i + 1].c_str() || *end != '\0' || fd < 0 || fd > 65535
            || fstat ((int) fd, &info) != 0 || ! S_ISFIFO (info.st_mode))
            return -1;
        return (int) fd;
    }
    return -1;
}

// The pipe reports a hang-up once no process holds its writing end any more, which
// for JUCE's command pipe means the parent is gone. Nothing is read here: JUCE's own
// reader keeps every byte.
void endOnHangUp (int fd)
{
    for (;;)
    {
        pollfd watched { fd, 0, 0 };
        const int ready = poll (&watched, 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            _exit (0);
    }
}
} // namespace

bool isWebViewChildProcess()
{
    for (const auto& arg : commandLine())
        if (arg == childFlag)
            return true;
    return false;
}

bool endWebViewChildWithParent()
{
    const auto args = commandLine();
    const int fd = commandPipeFd (args);
    if (fd < 0)
        return false;

    // The parent that the kernel watches is the one we have now: when it died before
    // this line, we already belong to another process (init or a subreaper), and the
    // pipe's writing end is closed too.
    const pid_t parent = getppid();
    if (prctl (PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit (0);

    std::thread (endOnHangUp, fd).detach();
    return true;
}

#else
bool isWebViewChildProcess() { return false; }
bool endWebViewChildWithParent() { return false; }
#endif
