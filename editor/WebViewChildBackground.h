#pragma once

// WebKitGTK paints its widgets in the GTK theme's light window colour until the first
// page has painted, and JUCE's Linux web view offers no background option: for most of
// a second the window would show a white field before the page. When this code finds
// itself loaded into the web view's child process (WebViewChild.h), it makes GTK paint
// that child's window and web view in the page's own background colour instead.
// Called as the binary is loaded (WebViewDataFolder.cpp); returns true when it did so.
bool darkenWebViewChildBackground();
