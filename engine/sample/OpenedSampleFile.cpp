#include "OpenedSampleFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class DescriptorInputStream final : public juce::InputStream
{
public:
    explicit DescriptorInputStream (std::shared_ptr<const OpenedSampleFile> openedFile)
        : file (std::move (openedFile))
    {
    }

    juce::int64 getTotalLength() override { return file->getSize(); }
    bool isExhausted() override { return position >= file->getSize(); }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // As a file stream: any place from the start on, reads past the end give nothing.
        position = std::max<juce::int64> (0, newPosition);
        return true;
    }

    int read (void* destination, int maxBytesToRead) override
    {
        auto* bytes = static_cast<char*> (destination);
        int done = 0;
        while (done < maxBytesToRead)
        {
            const auto got = ::pread (file->fd, bytes + done, (size_t) (maxBytesToRead - done), (off_t) position);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += (int) got;
            position += got;
        }
        return done;
    }

private:
    const std::shared_ptr<const OpenedSampleFile> file;
    juce::int64 position = 0;
};
} // namespace

std::shared_ptr<const OpenedSampleFile> OpenedSampleFile::open (const juce::File& file)
{
    // O_NONBLOCK: a FIFO's read end opens at once instead of waiting for a writer (and
    // means nothing to a regular file's reads); O_NOCTTY: a terminal never becomes ours.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return nullptr;
    }
    return std::make_shared<const OpenedSampleFile> (fd, (juce::int64) info.st_size);
}

OpenedSampleFile::~OpenedSampleFile()
{
    ::close (fd);
}

std::unique_ptr<juce::InputStream> OpenedSampleFile::createStream (std::shared_ptr<const OpenedSampleFile> file)
{
    return std::make_unique<DescriptorInputStream> (std::move (file));
}

std::unique_ptr<juce::AudioFormatReader> OpenedSampleFile::createReader (juce::AudioFormatManager& formats,
                                                                        const juce::File& named,
                                                                        std::shared_ptr<const OpenedSampleFile> file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (named))
            continue;
        // The format owns the stream from here on, and deletes it if it declines.
        if (auto* reader = format->createReaderFor (createStream (file).release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return nullptr;
}
