// A host that unloads a module while the module's news request is still stuck in its
// name lookup: the request's threads run the module's code until the lookup returns,
// so the module must stay mapped until then, and nothing may crash when it does. The
// stuck-resolver lookup is linked in and exported, so that the module's libcurl finds
// it in place of the C library's.
//   news_unload_while_stuck <module>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
std::string contents (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int fail (const char* what)
{
    std::fprintf (stderr, "FAIL: %s\n", what);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    if (argc != 2)
        return fail ("usage: news_unload_while_stuck <module>");
    char folder[] = "/tmp/news-unload-XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return fail ("no temporary folder");
    const std::string home = folder, lookups = home + "/lookups";
    setenv ("HOME", folder, 1);
    setenv ("TONVALE_STUCK_HOSTS", "news.stuck-resolver.test", 1);
    setenv ("TONVALE_STUCK_SECONDS", "9", 1);
    setenv ("TONVALE_STUCK_LOG", lookups.c_str(), 1);

    void* module = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return fail (dlerror());
    using Close = double (*) (const char*, const char*);
    const auto close = reinterpret_cast<Close> (dlsym (module, "tonvaleCloseStuckFeed"));
    if (close == nullptr)
        return fail ("the module has no tonvaleCloseStuckFeed");
    const double took = close ("http://news.stuck-resolver.test:8080/v1/news", lookups.c_str());
    std::printf ("close took %.0f ms\n", took);
    if (took < 0)
        return fail (took == -1.0 ? "the lookup never hung" : "the feed delivered an answer");
    if (took > 7300)
        return fail ("the close waited past its 7 s");
    if (contents (lookups).find ("unstuck") != std::string::npos)
        return fail ("the lookup was over before the module was unloaded: nothing was shown");

    dlclose (module);
    const bool mapped = contents ("/proc/self/maps").find (argv[1]) != std::string::npos;
    std::printf ("after dlclose the module is %s\n", mapped ? "still mapped" : "unmapped");

    // The lookup returns, libcurl gives up, and the request's threads finish in the
    // module's code; a crash would end the program here.
    for (int i = 0; i < 150 && contents (lookups).find ("unstuck") == std::string::npos; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    if (contents (lookups).find ("unstuck") == std::string::npos)
        return fail ("the lookup never ended");
    std::this_thread::sleep_for (std::chrono::seconds (2));
    std::printf ("the request ended after the unload without harm\n");
    if (! mapped)
        return fail ("the module was unmapped while its request still ran");
    std::remove (lookups.c_str());
    rmdir (folder);
    return 0;
}
