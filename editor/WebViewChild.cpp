#include "WebViewChild.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdlib>
 #include <fstream>
 #include <iterator>
 #include <string>
 #include <thread>
 #include <vector>
 #include <poll.h>
 #include <sys/stat.h>
 #include <sys/syscall.h>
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

// A pidfd of the parent process turns readable once every thread of that process has
// ended. -1 when the kernel has no pidfds.
int openProcessHandle (pid_t pid)
{
    return (int) syscall (SYS_pidfd_open, pid, 0);
}

// Ends this process when the parent process ends (its pidfd turns readable) or the
// command pipe hangs up, which happens once no process holds its writing end any more.
// The pipe alone is not enough: every process the host starts later inherits that
// writing end (JUCE does not mark it close-on-exec), a web browser opened from the
// page among them. Nothing is read here: JUCE's own reader keeps every byte.
void endWithParent (int pipeFd, int parentFd)
{
    for (;;)
    {
        pollfd watched[] { { pipeFd, 0, 0 }, { parentFd, POLLIN, 0 } };
        const int ready = poll (watched, parentFd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || watched[1].revents != 0)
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

    // The parent is a process, not the thread that forked us: a host may have its plug-in
    // open the web view on a thread that ends soon after (JUCE's plug-in wrapper runs a
    // message thread of its own until the host attaches the editor), and a death signal
    // (PR_SET_PDEATHSIG) would follow that thread. When the parent died before these
    // lines we already belong to another process (init or a subreaper), and the pipe's
    // writing end is closed too.
    const pid_t parent = getppid();
    const int parentFd = openProcessHandle (parent);
    if (getppid() != parent)
        _exit (0);

    std::thread (endWithParent, fd, parentFd).detach();
    return true;
}

#else
bool isWebViewChildProcess() { return false; }
bool endWebViewChildWithParent() { return false; }
#endif
