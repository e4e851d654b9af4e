#include "SamplerEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
// Everything that stays fixed over one render segment.
struct SegmentValues
{
    const float* srcL;
    const float* srcR;
    double step;       // sample frames per output sample at ratio 1
    double dt;         // seconds per output sample
    bool glide;
    double glideCoef;
    double regionStart;
    double regionEnd;
    double fadeInLen;  // in sample frames
    double fadeOutLen; // in sample frames
    bool adsrOn;
    double attack, decay, release; // stage lengths in seconds, with their minimums
    float sustain;
    double curveExpA, curveExpD, curveExpR; // 4^curve, computed in float and widened
};

constexpr double killFadeSeconds = 0.012;
constexpr double sustainFracSeconds = 1.2;

// The curved stages raise a 0..1 base to 4^curve, in double, narrowed to float.
// A curve of 0 is a plain line, and x^1 is x, so straight stages skip the power
// (the power is most of a curved sample's cost).
inline float curved (double base, double exponent) noexcept
{
    return exponent == 1.0 ? (float) base : (float) std::pow (base, exponent);
}

inline float fadeGain (double position, const SegmentValues& s) noexcept
{
    const double fromStart = position - s.regionStart;
    const double toEnd = s.regionEnd - position;
    // Dividing by a positive length keeps the order, so both quotients are at
    // least 1 exactly when these differences reach the lengths.
    if (fromStart >= s.fadeInLen && toEnd >= s.fadeOutLen)
        return 1.0f;
    return (float) juce::jlimit (0.0, 1.0, std::min (toEnd / s.fadeOutLen, fromStart / s.fadeInLen));
}

// One voice's running state over a segment, held in locals while it renders.
struct VoiceRun
{
    const SegmentValues& s;
    double position, stageTime;
    int stage;
    float level;
    const float releaseStartLevel, velocityGain;

    // One output sample: moves the read position by advance (the ratio times the
    // step), runs the envelope and adds the sound. False once the voice has ended.
    forcedinline bool render (double advance, float* left, float* right, int j) noexcept
    {
        position = advance + position;
        if (! (position < s.regionEnd)) // a NaN position ends the voice too
            return false;

        stageTime += s.dt;

        if (stage == EnvelopeStage::kill)
        {
            const double t = std::min (stageTime / killFadeSeconds, 1.0);
            level = (float) ((double) releaseStartLevel * (1.0 - t));
            if (t >= 1.0)
                return false;
        }
        else if (! s.adsrOn)
        {
            level = 1.0f;
        }
        else if (stage == EnvelopeStage::attack)
        {
            const double t = std::min (stageTime / s.attack, 1.0);
            level = curved (t, s.curveExpA);
            if (stageTime >= s.attack)
            {
                stage = EnvelopeStage::decay;
                stageTime = 0.0;
            }
        }
        else if (stage == EnvelopeStage::decay)
        {
            const double t = std::min (stageTime / s.decay, 1.0);
            level = curved (1.0 - t, s.curveExpD) * (1.0f - s.sustain) + s.sustain;
            if (stageTime >= s.decay)
            {
                stage = EnvelopeStage::sustain;
                stageTime = 0.0;
                level = s.sustain;
            }
        }
        else if (stage == EnvelopeStage::sustain)
        {
            level = s.sustain;
        }
        else // release
        {
            const double t = std::min (stageTime / s.release, 1.0);
            level = curved (1.0 - t, s.curveExpR) * releaseStartLevel;
            if (t >= 1.0)
                return false;
        }

        const int i = (int) position;
        const float f = (float) (position - (double) i);
        const float sL = f * s.srcL[i + 1] + (1.0f - f) * s.srcL[i];
        const float sR = f * s.srcR[i + 1] + (1.0f - f) * s.srcR[i];
        const float gain = (level * velocityGain) * fadeGain (position, s);
        left[j] += sL * gain;
        right[j] += sR * gain;
        return true;
    }
};

// Advances one voice over the segment and adds it to the output; leaves
// v.active false once the voice has ended.
void renderVoice (VoiceSlot& v, const SegmentValues& s, float* left, float* right, int numSamples) noexcept
{
    VoiceRun run { s, v.position, v.stageTime, v.stage, v.level, v.releaseStartLevel, v.velocityGain };
    double currentRatio = v.currentRatio;
    const double targetRatio = v.targetRatio;
    bool active = true;
    int j = 0;

    if (s.glide)
    {
        // The glide step reaches a fixed point (often short of the target, by
        // rounding); from there on the ratio stays the same for good.
        for (; j < numSamples; ++j)
        {
            const double next = (targetRatio - currentRatio) * s.glideCoef + currentRatio;
            const bool settled = next == currentRatio;
            currentRatio = next;
            if (! run.render (currentRatio * s.step, left, right, j))
            {
                active = false;
                break;
            }
            if (settled)
            {
                ++j;
                break;
            }
        }
    }
    else
    {
        currentRatio = targetRatio;
    }

    // A steady ratio: the same advance every sample, taken out of the loop's
    // chain of dependent operations.
    const double advance = currentRatio * s.step;
    for (; active && j < numSamples; ++j)
        if (! run.render (advance, left, right, j))
            active = false;

    v.active = active;
    v.position = run.position;
    v.currentRatio = currentRatio;
    v.stageTime = run.stageTime;
    v.stage = run.stage;
    v.level = run.level;
}

// How long a stage lasts, for the snapshot's progress through it.
double stageDuration (int stage, const SegmentValues& s) noexcept
{
    double d = sustainFracSeconds;
    switch (stage)
    {
        case EnvelopeStage::attack:  d = s.attack; break;
        case EnvelopeStage::decay:   d = s.decay; break;
        case EnvelopeStage::release: d = s.release; break;
        case EnvelopeStage::kill:    d = killFadeSeconds; break;
        default: break;
    }
    return std::max (d, 0.0001);
}
} // namespace

void SamplerEngine::renderVoices (float* left, float* right, int numSamples)
{
    {
        const juce::SpinLock::ScopedLockType lock (sampleLock);
        takePendingSampleLocked();
    }

    if (currentSample == nullptr || currentSample->audio.getNumSamples() < 2)
    {
        publishSnapshot (EnvelopeStage::idle, 0.0f, 0.0f, -1.0f);
        return;
    }

    const auto& audio = currentSample->audio;
    const double len = (double) audio.getNumSamples();
    const double rate = sampleRate;
    const double srcRate = currentSample->sampleRate;

    SegmentValues s;
    s.srcL = audio.getReadPointer (0);
    s.srcR = audio.getNumChannels() >= 2 ? audio.getReadPointer (1) : s.srcL;
    s.step = srcRate / rate;
    s.dt = 1.0 / rate;
    s.glide = params.glideOn && params.glide > 0.0f;
    s.glideCoef = params.glide > 0.0f ? 1.0 - std::exp (-4.6 / ((double) params.glide * rate)) : 1.0;

    const double startFrames = (double) params.sampleStart * len;
    s.regionStart = startFrames < 0.0 ? 0.0 : std::min (len - 2.0, startFrames);
    s.regionEnd = std::min (len - 2.0, std::max (s.regionStart + 64.0, (double) params.sampleEnd * len));
    s.fadeInLen = srcRate * std::max ((double) params.fadeIn / 1000.0, 0.002);
    s.fadeOutLen = srcRate * std::max ((double) params.fadeOut / 1000.0, 0.004);

    s.adsrOn = params.adsrOn;
    s.attack = std::max ((double) params.attack, 0.001);
    s.decay = std::max ((double) params.decay, 0.002);
    s.release = std::max ((double) params.release, 0.005);
    s.sustain = params.sustain;
    s.curveExpA = (double) std::pow (4.0f, params.curveA);
    s.curveExpD = (double) std::pow (4.0f, params.curveD);
    s.curveExpR = (double) std::pow (4.0f, params.curveR);

    for (auto& v : voices)
        if (v.active)
            renderVoice (v, s, left, right, numSamples);

    const VoiceSlot* newest = nullptr;
    for (const auto& v : voices)
        if (v.active && (newest == nullptr || v.age > newest->age))
            newest = &v;

    if (newest == nullptr)
    {
        publishSnapshot (EnvelopeStage::idle, 0.0f, 0.0f, -1.0f);
        return;
    }

    const double frac = juce::jlimit (0.0, 1.0, newest->stageTime / stageDuration (newest->stage, s));
    publishSnapshot (newest->stage, (float) frac, newest->level, (float) (newest->position / len));
}

void SamplerEngine::publishSnapshot (int stage, float frac, float level, float playPos)
{
    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    snapshot = { stage, frac, level, playPos };
}

PlaybackSnapshot SamplerEngine::copySnapshot() const
{
    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    return snapshot;
}
