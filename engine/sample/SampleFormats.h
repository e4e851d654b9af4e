#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Registers the formats that samples are decoded with, in the order in which they
// are tried: JUCE's basic formats (WAV as the default, AIFF, FLAC, Ogg Vorbis, MP3),
// then Opus. WAV and AIFF first check their chunk lengths (CheckedPcmFormats.h).
void registerSampleFormats (juce::AudioFormatManager& manager);
