// libFuzzer target: any bytes a host may hand back as our saved state. Whatever it is
// given, every parameter must stay finite and inside its range, and the state saved
// afterwards must restore to itself, in the same instance and in a fresh one.
#include "FuzzScratch.h"
#include "TonvaleProcessor.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

juce::MemoryBlock saved (TonvaleProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void requireSaneParameters (TonvaleProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        require (ranged != nullptr);
        const float v = p.valueTreeState.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        require (std::isfinite (v) && v >= range.start && v <= range.end);
    }
}

std::unique_ptr<TonvaleProcessor> makeProcessor (bool sanitise)
{
    auto p = std::make_unique<TonvaleProcessor> (sanitise);
    p->sampleMemoryBudget = fuzzscratch::memoryBudget;
    return p;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI* const juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    (void) juceRuntime;
    fuzzscratch::prepareFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // Both deliverables; a fresh instance each time, so that every finding replays alone.
    const bool sanitise = (size & 1) != 0;
    auto p = makeProcessor (sanitise);
    p->setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    requireSaneParameters (*p);

    const auto first = saved (*p);
    auto fresh = makeProcessor (sanitise);
    fresh->setStateInformation (first.getData(), (int) first.getSize());
    requireSaneParameters (*fresh);
    require (saved (*fresh) == first);

    p->setStateInformation (first.getData(), (int) first.getSize());
    require (saved (*p) == first);
    return 0;
}
