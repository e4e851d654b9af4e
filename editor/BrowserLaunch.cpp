#include "BrowserLaunch.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <string>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

bool isSafeAddressToOpen (const juce::String& address)
{
    if (! address.startsWith ("https://"))
        return false;
    for (auto p = address.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        if (control || c == ' ' || c == '"' || c == '\'' || c == '\\')
            return false;
    }
    return true;
}

bool openAddressInBrowser (const juce::String& address, const char* opener)
{
    if (! isSafeAddressToOpen (address))
        return false;

   #if JUCE_LINUX || JUCE_BSD
    // Everything the children use is made before the fork: a forked child of a threaded
    // process should only make system calls.
    std::string program (opener), argument (address.toStdString());
    char* const argv[] = { program.data(), argument.data(), nullptr };

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        // The opener runs in a grandchild in a session of its own, which init adopts
        // once this child has left: no zombie stays behind in the host. It keeps none
        // of the host's open files (sockets, the web view's pipes).
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            closefrom (3);
            execvp (argv[0], argv);
            _exit (127);
        }
        _exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    pid_t waited;
    do
        waited = waitpid (child, &status, 0);
    while (waited < 0 && errno == EINTR);
    // ECHILD: the host ignores SIGCHLD and the child was reaped for us.
    return waited < 0 ? errno == ECHILD : (WIFEXITED (status) && WEXITSTATUS (status) == 0);
   #else
    juce::ignoreUnused (opener);
    return juce::URL (address).launchInDefaultBrowser();
   #endif
}
