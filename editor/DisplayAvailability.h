#pragma once

// True when the windowing system's display is open. Without it the web view's own
// process dies at start, and writing to it would raise SIGPIPE in the host.
bool canOpenDisplay();
