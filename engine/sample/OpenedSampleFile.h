#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A sample file opened once and read only through that one descriptor. A name can
// change what it points to between a check and an open (another program renames a
// FIFO over it), so the descriptor itself is checked, and every format that tries
// the file reads what was checked.
class OpenedSampleFile
{
public:
    // The file opened without blocking (a FIFO or a device never holds up the
    // caller), or nullptr when it cannot be opened or is not a regular file.
    static std::shared_ptr<const OpenedSampleFile> open (const juce::File& file);

    ~OpenedSampleFile();

    juce::int64 getSize() const noexcept { return size; }

    // A stream of its own position over the shared descriptor, which it keeps open.
    static std::unique_ptr<juce::InputStream> createStream (std::shared_ptr<const OpenedSampleFile> file);

    // What AudioFormatManager::createReaderFor (File) does, on this descriptor: the
    // registered formats in their order, each only if its extension test accepts the
    // file's name, each on a fresh stream from the start.
    static std::unique_ptr<juce::AudioFormatReader> createReader (juce::AudioFormatManager& formats,
                                                                  const juce::File& named,
                                                                  std::shared_ptr<const OpenedSampleFile> file);

    OpenedSampleFile (int descriptor, juce::int64 sizeInBytes) noexcept : fd (descriptor), size (sizeInBytes) {}
    OpenedSampleFile (const OpenedSampleFile&) = delete;
    OpenedSampleFile& operator= (const OpenedSampleFile&) = delete;

    const int fd;

private:
    const juce::int64 size;
};
