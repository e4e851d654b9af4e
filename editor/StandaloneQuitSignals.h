#pragma once

// In the standalone program, makes SIGTERM and SIGINT the same orderly quit as the
// window's close button: the plug-in state is saved to the settings file, the editor
// and its web-view process are closed, then the program ends. Without it SIGTERM
// killed the program outright and left the web view's process spinning on its
// closed pipe, and SIGINT quit without saving the state. Does nothing in a plug-in
// host. Safe to call more than once.
void installStandaloneQuitSignals();
