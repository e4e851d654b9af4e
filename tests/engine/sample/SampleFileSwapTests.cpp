#include "SampleFixtures.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace
{
using Clock = std::chrono::steady_clock;
} // namespace

// Whatever the loader makes of the name, it must decide on what it opened: a FIFO that
// replaces the WAV after a look at the name would leave the loader waiting in open for
// a writer that never comes (the message thread of the host, frozen).
TEST (SampleOperations, AFifoSwappedWithTheFileNeverHoldsUpALoad)
{
    TempFolder temp;
    const auto audio = toneAudio (1, 44100.0, 0.1);
    const auto named = temp.write ("swapped.wav", wav (audio));
    const auto other = temp.folder.getChildFile ("other.wav");
    ASSERT_EQ (::mkfifo (other.getFullPathName().toRawUTF8(), 0600), 0);
    const std::string paths[] = { named.getFullPathName().toStdString(), other.getFullPathName().toStdString() };

    int wavLength = 0;
    {
        TonvaleProcessor reference (false);
        ASSERT_TRUE (reference.loadSampleFromFile (named));
        wavLength = reference.engine.copyPendingSample()->audio.getNumSamples();
    }

    std::atomic<bool> stop { false };
    std::thread swapper ([&] {
        while (! stop.load())
            ::renameat2 (AT_FDCWD, paths[0].c_str(), AT_FDCWD, paths[1].c_str(), RENAME_EXCHANGE);
    });

    // A load that waits in open past the bound is let go by a writer that opens and
    // closes the FIFO's other end: the test then fails instead of hanging.
    std::atomic<Clock::rep> loadStarted { 0 };
    std::thread rescuer ([&] {
        while (! stop.load())
        {
            const auto started = loadStarted.load();
            if (started != 0 && Clock::now().time_since_epoch().count() - started
                                    > std::chrono::duration_cast<Clock::duration> (std::chrono::seconds (1)).count())
                for (const auto& path : paths)
                    if (const int fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                        ::close (fd);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    TonvaleProcessor p (false);
    int loads = 0, succeeded = 0;
    auto longest = Clock::duration::zero();
    // Each load takes well under a millisecond: thousands of tries at the window.
    const auto end = Clock::now() + std::chrono::milliseconds (1500);
    while (Clock::now() < end)
    {
        const auto start = Clock::now();
        loadStarted = start.time_since_epoch().count();
        const bool ok = p.loadSampleFromFile (named);
        loadStarted = 0;
        longest = std::max (longest, Clock::now() - start);
        ++loads;
        if (ok)
        {
            ++succeeded;
            const auto record = p.engine.copyPendingSample();
            ASSERT_NE (record, nullptr);
            EXPECT_EQ (record->audio.getNumSamples(), wavLength);
            EXPECT_EQ (record->name, "swapped.wav");
        }
    }
    stop = true;
    swapper.join();
    rescuer.join();

    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (longest).count(), 1000)
        << "a load waited on the FIFO (" << loads << " loads)";
    EXPECT_GT (succeeded, 0) << "the WAV never loaded in " << loads << " tries";
    EXPECT_EQ (p.sampleGeneration.load(), succeeded) << "a failed load changed the sample";
}
