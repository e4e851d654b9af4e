#pragma once

// JUCE runs the web view in a child process: the standalone program runs itself again,
// and a plug-in host runs a small helper that loads our module, both with the flag
// below. These run in that child, before JUCE's web-view entry point.

// True when this process is that child.
bool isWebViewChildProcess();

// Makes the child end when its parent does. JUCE's child reads its commands from a pipe
// and, once the parent is gone, reads the closed pipe in a loop for ever, one core at
// 100 %: so the kernel kills the child when its parent dies, the child ends at once when
// the parent is already gone, and a watcher ends it when the pipe's writing end closes.
// Returns true when this process is the child and the watch is set up.
bool endWebViewChildWithParent();
