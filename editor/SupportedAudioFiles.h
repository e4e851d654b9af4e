#pragma once

#include <juce_core/juce_core.h>

// The endings the file dialog offers and the page accepts, tried in this order.
// ".m4a" passes although no registered format reads it; the loader declines it.
inline constexpr const char* supportedAudioFilePatterns = "*.wav;*.aif;*.aiff;*.mp3;*.flac;*.ogg;*.m4a";

// True when the name ends with one of those endings, in any case.
bool isSupportedAudioFileName (const juce::String& fileName);
