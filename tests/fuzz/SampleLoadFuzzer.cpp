// libFuzzer target: arbitrary bytes dropped onto the instrument. Every input must
// either load, giving a consistent record, or be refused with nothing changed; and
// bytes that cannot be audio of any registered format must be refused.
#include "TonvaleProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// A budget small enough that a header claiming a long sample costs little time,
// large enough for every seed.
constexpr std::int64_t fuzzMemoryBudget = 64 * 1024 * 1024;

void require (bool condition)
{
    if (! condition)
        std::abort();
}

// The runtime and the processors live until the process ends and are never
// destroyed: at exit, JUCE's own statics may already be gone when a static
// ScopedJuceInitialiser_GUI would shut JUCE down.
TonvaleProcessor* makeProcessor (bool sanitise)
{
    auto* p = new TonvaleProcessor (sanitise);
    p->sampleMemoryBudget = fuzzMemoryBudget;
    return p;
}

// Whether any registered format could take these bytes: WAV, RF64 and AIFF need their
// header at the start, and so does MP3 (a tag or a frame header); the FLAC and Ogg
// decoders skip leading bytes in search of their marker, so it may be anywhere.
bool mayBeAudio (const std::uint8_t* data, size_t size)
{
    const auto startsWith = [&] (const char* magic) { return size >= std::strlen (magic) && std::memcmp (data, magic, std::strlen (magic)) == 0; };
    const auto contains = [&] (const char* magic) { return memmem (data, size, magic, std::strlen (magic)) != nullptr; };
    return startsWith ("RIFF") || startsWith ("RF64") || startsWith ("FORM") || startsWith ("ID3")
           || (size >= 2 && data[0] == 0xff && (data[1] & 0xe0) == 0xe0) || contains ("fLaC") || contains ("OggS");
}

TonvaleProcessor& processorFor (size_t size)
{
    // Both deliverables: the plug-in sanitises decoded values, the standalone does not.
    static TonvaleProcessor* const plugIn = makeProcessor (true);
    static TonvaleProcessor* const standalone = makeProcessor (false);
    return (size & 1) != 0 ? *plugIn : *standalone;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI* const juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    (void) juceRuntime;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& p = processorFor (size);
    const auto previous = p.engine.copyPendingSample();
    const int generation = p.sampleGeneration.load();

    if (p.loadSampleFromMemory (juce::MemoryBlock (data, size), "fuzz.bin"))
    {
        require (mayBeAudio (data, size));
        require (p.sampleGeneration.load() == generation + 1);
        const auto s = p.engine.copyPendingSample();
        require (s != nullptr && s != previous);
        const int length = s->audio.getNumSamples();
        require (s->audio.getNumChannels() <= 2);
        require (0 <= s->onset && s->onset <= s->contentEnd && s->contentEnd <= length);
        require (s->removedSamples >= 0);
        require (s->sampleRate > 0.0);
        if (s->hasPitch)
            require (s->confidence > 0.2f && s->confidence <= 1.0f);
        if (p.sanitisesAudio())
            for (int ch = 0; ch < s->audio.getNumChannels(); ++ch)
                for (int k = 0; k < length; ++k)
                    require (std::abs (s->audio.getSample (ch, k)) <= 1.0f);
    }
    else
    {
        require (p.sampleGeneration.load() == generation);
        require (p.engine.copyPendingSample() == previous);
    }
    return 0;
}
