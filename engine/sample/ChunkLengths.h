#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// JUCE's WAV and AIFF readers allocate a metadata chunk's declared length before
// reading it ("bext", "smpl", "inst", "cue " in WAV, "INST" in AIFF), so a few bytes
// that claim a chunk of gigabytes ask for gigabytes. These walk a container's chunk
// headers, as those readers do, and tell whether each of those chunks fits in what
// the stream holds. Every other chunk, the sound data ("data", "SSND") among them, may
// run past the end: real files are often cut short or declare more than they carry,
// and the readers only read what is there.
//
// Each reads from the stream's position, where the reader would begin, and puts it
// back. A stream that is not such a container, or whose total length is unknown,
// counts as fitting: the reader decides about it as before.
bool wavChunksFitStream (juce::InputStream& stream);  // RIFF or RF64 WAVE, little-endian
bool aiffChunksFitStream (juce::InputStream& stream); // FORM AIFF or AIFC, big-endian
