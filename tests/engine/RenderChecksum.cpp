// Prints a checksum of the processor's output bits for fixed scenes: the voices alone
// (curved envelopes, mono with glide, a faded region) and every effect order with all
// four effects on. Two builds that print the same lines render the same samples, so
// a change that must not alter the sound is checked by running this before and after.
#include "TonvaleProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

namespace
{
void set (TonvaleProcessor& p, const char* id, float plain)
{
    auto* param = p.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

struct Fnv
{
    std::uint64_t h = 1469598103934665603ull;
    void add (const float* x, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, x + i, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    }
};

// Two seconds at 48 kHz in 480-sample blocks; notes start and end at odd offsets
// inside blocks, so that segments of several lengths are rendered.
std::uint64_t render (const std::function<void (TonvaleProcessor&)>& configure, bool manyNotes)
{
    TonvaleProcessor p (true);
    p.loadDemoSample();
    configure (p);
    p.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    Fnv fnv;
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 25 == 0)
        {
            const int notes = manyNotes ? 24 : 3;
            for (int k = 0; k < notes; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * k + (block / 25) % 3, (juce::uint8) (40 + 3 * k)),
                               (7 * k + 13) % 480);
        }
        if (block % 25 == 12)
            for (int k = 0; k < 24; k += 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + 2 * k + (block / 25) % 3), (11 * k + 5) % 480);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            fnv.add (buffer.getReadPointer (ch), buffer.getNumSamples());
    }
    return fnv.h;
}

void curvedEnvelope (TonvaleProcessor& p)
{
    set (p, "adsrOn", 1.0f);
    set (p, "attack", 0.03f);
    set (p, "decay", 0.2f);
    set (p, "sustain", 0.4f);
    set (p, "release", 0.3f);
    set (p, "curveA", 0.6f);
    set (p, "curveD", -0.7f);
    set (p, "curveR", 0.35f);
}

void allEffects (TonvaleProcessor& p)
{
    set (p, "dlyOn", 1.0f);
    set (p, "dlyPing", 1.0f);
    set (p, "dlySync", 0.0f);
    set (p, "dlyMs", 130.0f);
    set (p, "dlyFb", 0.6f);
    set (p, "revOn", 1.0f);
    set (p, "revRoom", 0.7f);
    set (p, "revLo", 120.0f);
    set (p, "revHi", 9000.0f);
    set (p, "satOn", 1.0f);
    set (p, "satDrive", 0.7f);
    set (p, "fltOn", 1.0f);
    set (p, "fltHp", 90.0f);
    set (p, "fltLp", 7000.0f);
    set (p, "fltMG", 5.0f);
    set (p, "fltHpS", 2.0f);
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::printf ("voices-straight %016llx\n", (unsigned long long) render ([] (TonvaleProcessor& p) { set (p, "adsrOn", 1.0f); }, true));
    std::printf ("voices-curved %016llx\n", (unsigned long long) render (curvedEnvelope, true));
    std::printf ("voices-mono-glide %016llx\n", (unsigned long long) render ([] (TonvaleProcessor& p) {
                     curvedEnvelope (p);
                     set (p, "mono", 1.0f);
                     set (p, "glideOn", 1.0f);
                     set (p, "glide", 0.2f);
                 }, false));
    std::printf ("voices-region %016llx\n", (unsigned long long) render ([] (TonvaleProcessor& p) {
                     set (p, "sampleStart", 0.1f);
                     set (p, "sampleEnd", 0.6f);
                     set (p, "fadeIn", 40.0f);
                     set (p, "fadeOut", 120.0f);
                     set (p, "fine", 23.0f);
                 }, true));
    for (int mode = 0; mode < 6; ++mode)
        std::printf ("saturation-mode-%d %016llx\n", mode, (unsigned long long) render ([mode] (TonvaleProcessor& p) {
                         allEffects (p);
                         set (p, "satMode", (float) mode);
                     }, true));
    for (int order = 0; order < 24; ++order)
        std::printf ("order-%02d %016llx\n", order, (unsigned long long) render ([order] (TonvaleProcessor& p) {
                         curvedEnvelope (p);
                         allEffects (p);
                         set (p, "fxOrder", (float) order);
                     }, true));
    return 0;
}
