#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO named like a sample, and a watcher that tells whether anything opened it for
// reading. Opening a FIFO's read end blocks until a writer comes, so the watcher keeps
// trying to open the write end without blocking (which succeeds only while a reader
// waits) and closes it at once: a faulty load then records the opening and gets
// end-of-file instead of hanging the test.
class FifoWatch
{
public:
    explicit FifoWatch (const juce::File& fifo) : file (fifo)
    {
        made = ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
        watcher = std::thread ([this]
        {
            while (! stop.load())
            {
                const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    opened = true;
                    ::close (fd);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }

    ~FifoWatch()
    {
        stop = true;
        watcher.join();
        file.deleteFile();
    }

    const juce::File file;
    bool made = false;
    std::atomic<bool> opened { false };

private:
    std::atomic<bool> stop { false };
    std::thread watcher;
};
