#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <sys/stat.h>

// The folder the fuzz targets read sample files from: a real sample, a folder and a
// FIFO named like samples. Its path is fixed, because the seeds of the saved-state
// fuzzer name files in it.
namespace fuzzscratch
{
// Small enough that a header claiming a long sample costs little time.
inline constexpr std::int64_t memoryBudget = 64 * 1024 * 1024;

inline juce::File folder() { return juce::File ("/tmp/tonvale-fuzz-scratch"); }

inline void prepareFolder()
{
    const auto dir = folder();
    dir.createDirectory();
    dir.getChildFile ("folder.wav").createDirectory();
    ::mkfifo (dir.getChildFile ("fifo.wav").getFullPathName().toRawUTF8(), 0600);

    // 2,048 frames of a decaying 440 Hz tone at 8 kHz as a 16-bit WAV file.
    const auto tone = dir.getChildFile ("tone.wav");
    if (tone.existsAsFile())
        return;
    juce::MemoryOutputStream out;
    const int frames = 2048;
    out.write ("RIFF", 4);
    out.writeInt (36 + frames * 2);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (8000);
    out.writeInt (16000);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (frames * 2);
    for (int k = 0; k < frames; ++k)
        out.writeShort ((short) (20000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * k / 8000.0)
                                 * std::exp (-k / 600.0)));
    const auto temporary = dir.getNonexistentChildFile ("tone", ".part");
    temporary.replaceWithData (out.getData(), out.getDataSize());
    temporary.moveFileTo (tone);
}
} // namespace fuzzscratch
