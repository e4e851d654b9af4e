#include "WebViewDataFolder.h"

#include "WebViewChild.h"
#include "WebViewChildBackground.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <cstdlib>
 #include <optional>
 #include <string>
#endif

juce::File webViewDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kestrand Audio")
        .getChildFile ("Tonvale Sampler")
        .getChildFile ("WebView2");
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// Sets an environment variable long enough for GLib to read and cache it, then puts
// the user's own value back, so that everything else in the web view's processes
// (fonts, icons, themes) still sees the user's folders.
template <typename Reader>
void withEnvironmentValue (const char* name, const juce::File& value, Reader read)
{
    std::optional<std::string> previous;
    if (const char* v = std::getenv (name))
        previous = v;
    setenv (name, value.getFullPathName().toRawUTF8(), 1);
    read();
    if (previous)
        setenv (name, previous->c_str(), 1);
    else
        unsetenv (name);
}
} // namespace

bool pointWebViewChildAtDataFolder()
{
    if (! isWebViewChildProcess())
        return false;

    // The web view's libraries are loaded at run time; this is the same GLib they use.
    void* glib = dlopen ("libglib-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (glib == nullptr)
        return false;
    using SetName = void (*) (const char*);
    using GetFolder = const char* (*)();
    auto setPrgname = reinterpret_cast<SetName> (dlsym (glib, "g_set_prgname"));
    auto userDataDir = reinterpret_cast<GetFolder> (dlsym (glib, "g_get_user_data_dir"));
    auto userCacheDir = reinterpret_cast<GetFolder> (dlsym (glib, "g_get_user_cache_dir"));
    if (setPrgname == nullptr || userDataDir == nullptr || userCacheDir == nullptr)
        return false;

    // WebKit's folders are <XDG data>/<program name> and <XDG cache>/<program name>:
    // with the name "WebView2" and the data root one level above the data folder, the
    // profile lands exactly in webViewDataFolder(); the disposable cache goes to the
    // user's cache folder under the same maker and product names.
    const auto data = webViewDataFolder();
    const char* cacheRoot = std::getenv ("XDG_CACHE_HOME");
    const auto cache = (cacheRoot != nullptr && juce::File::isAbsolutePath (cacheRoot) ? juce::File (cacheRoot)
                                                                                       : juce::File ("~/.cache"))
                           .getChildFile ("Kestrand Audio")
                           .getChildFile ("Tonvale Sampler");

    setPrgname (data.getFileName().toRawUTF8());
    withEnvironmentValue ("XDG_DATA_HOME", data.getParentDirectory(), [&] { userDataDir(); });
    withEnvironmentValue ("XDG_CACHE_HOME", cache, [&] { userCacheDir(); });
    return true;
}

namespace
{
// Runs as the module or program is loaded, before JUCE's web-view entry point.
[[maybe_unused]] const bool webViewChildTied = endWebViewChildWithParent();
[[maybe_unused]] const bool webViewChildPrepared = pointWebViewChildAtDataFolder();
// Here, not in its own file: a file that nothing calls into stays out of the binary.
[[maybe_unused]] const bool webViewChildDarkened = darkenWebViewChildBackground();
} // namespace

#else
bool pointWebViewChildAtDataFolder() { return false; }
#endif
