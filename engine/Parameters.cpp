/*
 * Defines the plug-in's parameters and turns a tempo-synced delay division into seconds.
 * createParameterLayout registers them through small helpers that share one way of building an ID.
 * The delay division parameter stores only an index, which syncedDelaySeconds looks up in the beat
 * table, so the table and the list of choices have to keep the same order and length.
 */
#include "Parameters.h"

// A dotted length is 1.5 times the plain one and a triplet two thirds of it: "1/16T" at index 8 is
// 0.25 * 2/3 = 1/6 beat.
const double delayDivisionBeats[delayDivisionCount] = {
    0.25, 0.5, 0.75, 1.0, 1.0 / 3.0, 2.0 / 3.0, 0.125, 1.0 / 12.0, 1.0 / 6.0,
    0.375, 1.5, 4.0 / 3.0, 2.0, 3.0, 4.0, 8.0 / 3.0, 6.0
};

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The 1 is JUCE's version hint, shared by all the parameters here.
juce::ParameterID pid (const char* id) { return { id, 1 }; }

// The 0 interval means no snapping. A skew below 1 gives the low end more of the control's travel:
// for "dlyMs", 10 to 2000 with skew 0.6, the middle position gives about 637 and not 1005.
void addFloat (Layout& layout, const char* id, const char* name, float lo, float hi, float skew, float def)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid (id), name, juce::NormalisableRange<float> (lo, hi, 0.0f, skew), def));
}

void addBool (Layout& layout, const char* id, const char* name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, def));
}

void addChoice (Layout& layout, const char* id, const char* name, juce::StringArray choices, int def)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, std::move (choices), def));
}

// Both limits are included, so 0 to 2 offers three values.
void addInt (Layout& layout, const char* id, const char* name, int lo, int hi, int def)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (id), name, lo, hi, def));
}
} // namespace

// The ID strings are the keys under which state is stored and looked up, so renaming one cuts it
// off from saved sessions. Defaults that also appear in VoiceParams and FxParams have the same
// values there; change both together.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout p;
    addFloat (p, "attack", "Attack", 0.001f, 2.0f, 0.3f, 0.002f);
    addFloat (p, "decay", "Decay", 0.005f, 4.0f, 0.3f, 0.35f);
    addFloat (p, "sustain", "Sustain", 0.0f, 1.0f, 1.0f, 0.0f);
    addFloat (p, "release", "Release", 0.005f, 6.0f, 0.3f, 0.22f);
    addFloat (p, "curveA", "Attack Curve", -1.0f, 1.0f, 1.0f, 0.0f);
    addFloat (p, "curveD", "Decay Curve", -1.0f, 1.0f, 1.0f, 0.0f);
    addFloat (p, "curveR", "Release Curve", -1.0f, 1.0f, 1.0f, 0.0f);
    addBool (p, "adsrOn", "Envelope On", false);
    addBool (p, "mono", "Mono", false);
    addBool (p, "legato", "Legato", false);
    addBool (p, "glideOn", "Portamento On", false);
    addFloat (p, "glide", "Glide", 0.0f, 1.5f, 0.45f, 0.09f);
    addFloat (p, "fine", "Fine Tune", -100.0f, 100.0f, 1.0f, 0.0f);
    addFloat (p, "rootShift", "Root Shift", -24.0f, 24.0f, 1.0f, 0.0f);
    addBool (p, "autoTrim", "Auto Trim", true);
    addFloat (p, "sampleStart", "Sample Start", 0.0f, 1.0f, 1.0f, 0.0f);
    addFloat (p, "sampleEnd", "Sample End", 0.0f, 1.0f, 1.0f, 1.0f);
    // The fades are in milliseconds, the unit VoiceParams keeps them in.
    addFloat (p, "fadeIn", "Fade In", 0.0f, 5000.0f, 0.4f, 0.0f);
    addFloat (p, "fadeOut", "Fade Out", 0.0f, 5000.0f, 0.4f, 0.0f);
    addFloat (p, "volume", "Output", 0.0f, 1.0f, 1.0f, 0.8f);
    addBool (p, "revOn", "Reverb On", false);
    addFloat (p, "revRoom", "Reverb Size", 0.0f, 1.0f, 1.0f, 0.4f);
    addFloat (p, "revAmt", "Reverb Amount", 0.0f, 1.0f, 1.0f, 0.35f);
    addBool (p, "dlyOn", "Delay On", false);
    addBool (p, "dlySync", "Delay Sync", true);
    // The position in this list is the index into delayDivisionBeats. Inserting an entry in the
    // middle would change what stored indices mean; the default 1 is "1/8", half a beat.
    addChoice (p, "dlyDiv", "Delay Division",
               { "1/16", "1/8", "1/8.", "1/4", "1/8T", "1/4T", "1/32", "1/32T", "1/16T",
                 "1/16.", "1/4.", "1/2T", "1/2", "1/2.", "1/1", "1/1T", "1/1." },
               1);
    // In milliseconds, whereas FxParams holds seconds: the default 250 corresponds to its 0.25.
    addFloat (p, "dlyMs", "Delay Time", 10.0f, 2000.0f, 0.6f, 250.0f);
    addBool (p, "dlyPing", "Ping-Pong", false);
    addFloat (p, "dlyFb", "Delay Feedback", 0.0f, 0.9f, 1.0f, 0.35f);
    addFloat (p, "dlyAmt", "Delay Amount", 0.0f, 1.0f, 1.0f, 0.3f);
    addFloat (p, "dlySpread", "Ping-Pong Spread", 0.0f, 1.0f, 1.0f, 1.0f);
    addBool (p, "satOn", "Saturation On", false);
    addFloat (p, "satDrive", "Saturation Drive", 0.0f, 1.0f, 1.0f, 0.35f);
    addBool (p, "satMatch", "Saturation Match", true);
    addChoice (p, "satMode", "Saturation Mode", { "Soft", "Tube", "Hard", "Fold", "Bits", "Rate" }, 0);
    addInt (p, "fxOrder", "Effect Order", 0, 23, 12);
    // The two reverb cut ranges meet at 1000 Hz, so the low cut cannot pass the high cut. The
    // filter's ranges further down overlap between 1000 and 2000 Hz.
    addFloat (p, "revLo", "Reverb Low Cut", 20.0f, 1000.0f, 0.35f, 20.0f);
    addFloat (p, "revHi", "Reverb High Cut", 1000.0f, 20000.0f, 0.35f, 20000.0f);
    addBool (p, "fltOn", "Filter On", false);
    addFloat (p, "fltHp", "Filter Low Cut", 20.0f, 2000.0f, 0.3f, 20.0f);
    addFloat (p, "fltLp", "Filter High Cut", 1000.0f, 20000.0f, 0.3f, 20000.0f);
    addInt (p, "fltHpS", "Filter Low Cut Slope", 0, 2, 1);
    addInt (p, "fltLpS", "Filter High Cut Slope", 0, 2, 1);
    addFloat (p, "fltMF", "Filter Mid Freq", 150.0f, 8000.0f, 0.4f, 1000.0f);
    addFloat (p, "fltMG", "Filter Mid Gain", -12.0f, 12.0f, 1.0f, 0.0f);
    addFloat (p, "fltMQ", "Filter Mid Width", 0.3f, 4.0f, 0.6f, 0.9f);
    addBool (p, "autoTune", "Auto Tune", true);
    addBool (p, "foldRoot", "Root In Octave 4", true);
    addBool (p, "stdNames", "Standard Octave Names", false);
    return p;
}

// One beat lasts 60 / bpm seconds, so index 1 at 120 bpm gives 0.5 * 0.5 = 0.25 s. An index
// outside the table is clamped to its ends and NaN reads as index 0, but bpm is used as given and
// must be positive.
float syncedDelaySeconds (float rawDivision, double bpm) noexcept
{
    const int index = juce::jlimit (0, delayDivisionCount - 1, readWhole (rawDivision));
    return static_cast<float> ((60.0 / bpm) * delayDivisionBeats[index]);
}
