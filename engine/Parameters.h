#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>

// The engine's per-block copy of the voice parameters. Plain values only:
// copied freely on the audio thread.
struct VoiceParams
{
    float attack = 0.002f;
    float decay = 0.35f;
    float sustain = 0.0f;
    float release = 0.22f;
    float curveA = 0.0f;
    float curveD = 0.0f;
    float curveR = 0.0f;
    bool adsrOn = false;
    bool mono = false;
    bool legato = false;
    bool glideOn = false;
    float glide = 0.09f;
    float fine = 0.0f;
    float rootShift = 0.0f;
    float sampleStart = 0.0f;
    float sampleEnd = 1.0f;
    float fadeIn = 0.0f;  // ms
    float fadeOut = 0.0f; // ms
    bool foldRoot = true;
    bool autoTune = true;
};

// The effects' per-block record; the delay time is already in seconds.
struct FxParams
{
    bool dlyOn = false;
    bool dlyPing = false;
    float delaySeconds = 0.25f;
    float dlyFb = 0.35f;
    float dlyAmt = 0.3f;
    float dlySpread = 1.0f;
    bool revOn = false;
    float revRoom = 0.4f;
    float revAmt = 0.35f;
    bool satOn = false;
    float satDrive = 0.35f;
    bool satMatch = true;
    int satMode = 0;
    float revLo = 20.0f;
    float revHi = 20000.0f;
    bool fltOn = false;
    float fltHp = 20.0f;
    float fltLp = 20000.0f;
    int fltHpS = 1;
    int fltLpS = 1;
    float fltMF = 1000.0f;
    float fltMG = 0.0f;
    float fltMQ = 0.9f;
    int fxOrder = 12;
};

// Note lengths of the "dlyDiv" choices in quarter-note beats, in choice order.
inline constexpr int delayDivisionCount = 17;
extern const double delayDivisionBeats[delayDivisionCount];

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Reading rules shared by both records: a switch is on above 0.5 (so NaN is off),
// whole-number parameters truncate toward zero.
inline bool readSwitch (float raw) noexcept { return raw > 0.5f; }
// A NaN or a value beyond int's range (only a broken host or state can supply
// one) is kept finite so that the truncation stays defined.
inline int readWhole (float raw) noexcept
{
    if (std::isnan (raw))
        return 0;
    return static_cast<int> (juce::jlimit (-2147483520.0f, 2147483520.0f, raw));
}

// Tempo-synced delay time in seconds for a raw "dlyDiv" value at the given tempo.
float syncedDelaySeconds (float rawDivision, double bpm) noexcept;
