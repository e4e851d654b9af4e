#include "AudioDeviceNotice.h"

#include <gtest/gtest.h>

// Whether the standalone program counts as silent: only while nothing has prepared it
// (its device never opened, or stopped), and never in a plug-in, whose host decides.
TEST (AudioDeviceNotice, OnlyAStandaloneThatNoDevicePlays)
{
    using W = juce::AudioProcessor::WrapperType;
    enum class Steps { none, prepared, preparedThenReleased };
    const struct
    {
        const char* name;
        W wrapper;
        Steps steps;
        bool silent;
    } cases[] = {
        { "standalone, no device opened", W::wrapperType_Standalone, Steps::none, true },
        { "standalone, playing", W::wrapperType_Standalone, Steps::prepared, false },
        { "standalone, device stopped", W::wrapperType_Standalone, Steps::preparedThenReleased, true },
        { "plug-in not yet prepared by its host", W::wrapperType_VST3, Steps::none, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        TonvaleProcessor processor (false);
        juce::AudioProcessor::setTypeOfNextNewPlugin (W::wrapperType_Undefined);
        if (c.steps != Steps::none)
            processor.prepareToPlay (48000.0, 512);
        if (c.steps == Steps::preparedThenReleased)
            processor.releaseResources();
        EXPECT_EQ (standaloneHasNoAudioDevice (processor), c.silent) << c.name;
    }
}
