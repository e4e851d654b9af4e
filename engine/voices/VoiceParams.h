#pragma once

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
