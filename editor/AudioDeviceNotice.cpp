/*
 * Tells a standalone run by its wrapper type and an unprepared processor, and limits the warning
 * to one per process.
 */
#include "AudioDeviceNotice.h"

#include <atomic>
#include <cstdio>

bool standaloneHasNoAudioDevice (const TonvaleProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone && ! processor.isPrepared();
}

void reportNoAudioDeviceOnce()
{
    static std::atomic<bool> reported { false };
    // exchange returns the old value, so among racing callers only one prints.
    if (! reported.exchange (true))
        std::fprintf (stderr, "Tonvale Sampler: no audio device is open, so nothing will sound; "
                              "choose one in Options > Audio/MIDI Settings\n");
}
