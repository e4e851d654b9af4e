#include "KeepCodeLoaded.h"

#include <juce_core/juce_core.h>
#include <atomic>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace kestrand
{
namespace
{
// Any address inside this module names it to dladdr.
const char moduleMarker = 0;
std::atomic<bool> kept { false };
} // namespace

void keepCodeLoaded()
{
   #if JUCE_LINUX || JUCE_BSD
    if (kept.exchange (true))
        return;
    // Opening the already loaded module again with RTLD_NODELETE marks it as never to
    // be unloaded; its handle is left open on purpose. For the executable itself the
    // lookup finds no library of that name and nothing happens.
    Dl_info info {};
    if (dladdr (&moduleMarker, &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
   #endif
}
} // namespace kestrand
