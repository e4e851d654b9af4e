#include "WebViewChildBackground.h"

#include "PageBackground.h"
#include "WebViewChild.h"

#include <juce_core/system/juce_TargetPlatform.h>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <cstdio>
 #include <initializer_list>

namespace
{
// GTK and WebKit are loaded at run time, as JUCE loads them, so only the few GLib types
// the calls below pass are spelt out here.
using GType = unsigned long;
using EmissionHook = int (*) (void* hint, unsigned int count, const void* values, void* data);
struct Rgba { double red, green, blue, alpha; };

struct Gtk
{
    void* (*classRef) (GType) = nullptr;
    unsigned int (*signalLookup) (const char*, GType) = nullptr;
    unsigned long (*addEmissionHook) (unsigned int, unsigned int, EmissionHook, void*, void (*) (void*)) = nullptr;
    void* (*valueGetObject) (const void*) = nullptr;
    int (*instanceIsA) (void*, GType) = nullptr;
    GType (*widgetType)() = nullptr;
    void* (*cssProviderNew)() = nullptr;
    int (*cssLoad) (void*, const char*, long, void**) = nullptr;
    void* (*defaultScreen)() = nullptr;
    void (*addScreenProvider) (void*, void*, unsigned int) = nullptr;
};

Gtk gtk;
bool windowsStyled = false;

constexpr unsigned int applicationStylePriority = 600; // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION

template <typename Function>
bool find (void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (library, name));
    return function != nullptr;
}

double channel (int shift) { return (double) ((pageBackgroundArgb >> shift) & 0xffu) / 255.0; }

// The GTK window that JUCE embeds and the scrolled box around the web view: their
// theme colour shows wherever the web view has not painted yet.
void styleWindows()
{
    char css[160];
    std::snprintf (css, sizeof (css), "window, scrolledwindow { background-color: #%06x; background-image: none; }",
                   (unsigned) (pageBackgroundArgb & 0xffffffu));
    void* screen = gtk.defaultScreen();
    void* provider = gtk.cssProviderNew();
    if (screen == nullptr || provider == nullptr || ! gtk.cssLoad (provider, css, -1, nullptr))
        return;
    gtk.addScreenProvider (screen, provider, applicationStylePriority);
}

// The web view's own colour, under the page and in place of a page not painted yet.
// WebKit is already loaded by now (JUCE loaded it to make the widget): only looked up.
void colourWebView (void* widget)
{
    for (const char* name : { "libwebkit2gtk-4.1.so", "libwebkit2gtk-4.0.so" })
    {
        void* webkit = dlopen (name, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (webkit == nullptr)
            continue;
        GType (*webViewType)() = nullptr;
        void (*setBackground) (void*, const Rgba*) = nullptr;
        if (find (webkit, "webkit_web_view_get_type", webViewType) && find (webkit, "webkit_web_view_set_background_color", setBackground)
            && gtk.instanceIsA (widget, webViewType()))
        {
            const Rgba colour { channel (16), channel (8), channel (0), 1.0 };
            setBackground (widget, &colour);
        }
        dlclose (webkit);
        return;
    }
}

// Every widget is realised before it first paints; GTK is initialised by then.
int onRealize (void*, unsigned int count, const void* values, void*)
{
    if (count < 1)
        return 1;
    if (! windowsStyled)
    {
        windowsStyled = true;
        styleWindows();
    }
    if (void* widget = gtk.valueGetObject (values))
        colourWebView (widget);
    return 1; // stay hooked
}
} // namespace

bool darkenWebViewChildBackground()
{
    if (! isWebViewChildProcess())
        return false;

    // The library name JUCE opens, so that both get the one GTK.
    void* lib = dlopen ("libgtk-3.so", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        return false;
    const bool found = find (lib, "g_type_class_ref", gtk.classRef) && find (lib, "g_signal_lookup", gtk.signalLookup)
                    && find (lib, "g_signal_add_emission_hook", gtk.addEmissionHook)
                    && find (lib, "g_value_get_object", gtk.valueGetObject)
                    && find (lib, "g_type_check_instance_is_a", gtk.instanceIsA)
                    && find (lib, "gtk_widget_get_type", gtk.widgetType) && find (lib, "gtk_css_provider_new", gtk.cssProviderNew)
                    && find (lib, "gtk_css_provider_load_from_data", gtk.cssLoad)
                    && find (lib, "gdk_screen_get_default", gtk.defaultScreen)
                    && find (lib, "gtk_style_context_add_provider_for_screen", gtk.addScreenProvider);
    if (! found)
        return false;

    // The widget class must exist before its "realize" signal can be looked up; it
    // needs no display for that.
    const GType widget = gtk.widgetType();
    gtk.classRef (widget);
    const unsigned int realize = gtk.signalLookup ("realize", widget);
    return realize != 0 && gtk.addEmissionHook (realize, 0, onRealize, nullptr, nullptr) != 0;
}

#else
bool darkenWebViewChildBackground() { return false; }
#endif
