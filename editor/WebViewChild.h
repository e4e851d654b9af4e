#pragma once

// JUCE runs the web view in a child process: the standalone program runs itself again,
// and a plug-in host runs a small helper that loads our module, both with the flag
// below. These run in that child, before JUCE's web-view entry point.

// True when this process is that child.
bool isWebViewChildProcess();

// Makes the child end when the process that started it does, whichever of its threads
// started it. A child left behind would keep the web view's processes and its data
// folder busy: so the child ends at once when the parent is already gone, and a watcher
// ends it when the parent process ends or the pipe's writing end closes.
// Returns true when this process is the child and the watch is set up.
bool endWebViewChildWithParent();
