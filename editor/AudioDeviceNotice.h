#pragma once

#include "TonvaleProcessor.h"

// Started where no audio device opens (no sound card, no JACK server), the standalone
// program plays nothing; without a word it would seem broken. It says so once on
// stderr, and the page shows a notice each time it starts. A plug-in plays through its
// host, which is not ours to judge.

// The page's notice.
constexpr const char* noAudioDeviceNotice = "No audio device: choose one in Options \xe2\x86\x92 Audio/MIDI Settings";

// True for a standalone program that no audio device plays.
bool standaloneHasNoAudioDevice (const TonvaleProcessor& processor);

// Writes the stderr line, the first time only.
void reportNoAudioDeviceOnce();
