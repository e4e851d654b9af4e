// A name server that never answers, for chosen names only: a getaddrinfo that stands in
// for the C library's, either preloaded (LD_PRELOAD) into a program or linked into a
// test executable that exports it. A lookup of a name listed in TONVALE_STUCK_HOSTS
// (separated by commas) blocks for TONVALE_STUCK_SECONDS (30 unless set) and then fails
// as glibc does when its name servers stay silent; every other lookup goes to the C
// library. When TONVALE_STUCK_LOG names a file, each blocked lookup appends a line
// "stuck <name>" to it as it starts and "unstuck <name>" as it ends.
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
bool isListed (const char* name)
{
    const char* list = std::getenv ("TONVALE_STUCK_HOSTS");
    if (list == nullptr || name == nullptr)
        return false;
    const auto length = std::strlen (name);
    for (const char* p = list; *p != '\0';)
    {
        const char* end = std::strchr (p, ',');
        const auto pieceLength = end != nullptr ? (size_t) (end - p) : std::strlen (p);
        if (pieceLength == length && std::strncmp (p, name, length) == 0)
            return true;
        if (end == nullptr)
            break;
        p = end + 1;
    }
    return false;
}

void note (const char* what, const char* name)
{
    const char* path = std::getenv ("TONVALE_STUCK_LOG");
    if (path == nullptr)
        return;
    const int fd = ::open (path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[512];
    const int n = std::snprintf (line, sizeof (line), "%s %s\n", what, name);
    if (n > 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, line, std::min ((size_t) n, sizeof (line) - 1));
    }
    ::close (fd);
}

// The whole time, even when a signal lands in this thread.
void sleepFor (double seconds)
{
    timespec left { (time_t) seconds, (long) ((seconds - (double) (time_t) seconds) * 1e9) };
    while (nanosleep (&left, &left) != 0 && errno == EINTR)
    {
    }
}
} // namespace

extern "C" int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    using Lookup = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
    if (isListed (node))
    {
        const char* value = std::getenv ("TONVALE_STUCK_SECONDS");
        const double seconds = value != nullptr ? std::atof (value) : 30.0;
        note ("stuck", node);
        sleepFor (seconds);
        note ("unstuck", node);
        return EAI_AGAIN;
    }
    static const auto real = reinterpret_cast<Lookup> (dlsym (RTLD_NEXT, "getaddrinfo"));
    return real != nullptr ? real (node, service, hints, result) : EAI_SYSTEM;
}
