#include "SamplerEngine.h"
#include "VoiceKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Everything that stays fixed over one render segment.
struct SegmentValues
{
    const float* srcL;
    const float* srcR;
    int frames;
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

// How a block's envelope levels are made: one stage's shape, or a constant level.
enum class Shape : std::uint8_t { attack, decay, release, kill, sustainLevel, fullLevel };

// Up to size samples of one voice: walked in order first (read positions, stage
// times, stage changes), then their levels computed and the voice mixed in with
// vectors, stretch by stretch.
struct Block
{
    static constexpr int size = 128;

    struct Stretch
    {
        int first;
        Shape shape;
        double firstCount; // the stage's sample count at its first sample
    };

    double position[size];
    float level[size];
    Stretch stretches[size];
    int numStretches = 0;

    forcedinline void mark (int k, Shape shape, double firstCount) noexcept
    {
        if (numStretches == 0 || stretches[numStretches - 1].shape != shape)
            stretches[numStretches++] = { k, shape, firstCount };
    }
};

// What one step of a voice leads to.
enum class Step { sounds, endsWithLevel, endsWithoutLevel };

// The playback ratio's glide towards the note's: each sample moves the ratio a fixed
// share of the way. The step reaches a fixed point (often short of the target, by
// rounding); from there on the ratio, and so the advance, stays the same for good.
struct Glide
{
    bool gliding;
    double currentRatio;
    double advance;
    const double targetRatio;

    forcedinline void next (const SegmentValues& s) noexcept
    {
        if (gliding)
        {
            const double nextRatio = (targetRatio - currentRatio) * s.glideCoef + currentRatio;
            gliding = nextRatio != currentRatio;
            currentRatio = nextRatio;
            advance = currentRatio * s.step;
        }
    }
};

// The first j in 1..limit for which reached (j) holds, or limit + 1 if none does;
// reached must be monotone in j (false, then true). guess is where it is expected
// (any value, NaN included): the search only steps from there to the exact answer.
template <typename Reached>
forcedinline int firstReached (double guess, int limit, Reached reached) noexcept
{
    int j = guess >= 1.0 ? (guess <= (double) limit ? (int) guess : limit + 1) : 1;
    while (j > 1 && reached (j - 1))
        --j;
    while (j <= limit && ! reached (j))
        ++j;
    return j;
}

// One voice's running state over a segment, held in locals while it renders.
struct VoiceRun
{
    const SegmentValues& s;
    double position;
    double stageSamples;
    bool anchored;
    double anchorPosition, anchorAdvance, anchorSamples;
    int stage;
    float level;
    const float releaseStartLevel;

    // The block's sequential part, from sample k up to n: moves the read position by
    // the glide's advance, runs the stage clock and notes in b where each stage's
    // stretch begins, with its sample count there (from which the levels' kernel
    // counts the stage times on; a release's or kill's last sample has a level, which
    // becomes the voice's, though it is not heard). Leaves k at the sample that ended
    // the voice, or at n.
    // A stage's time is its sample count times dt, and once the advance holds still a
    // position is the anchor's plus its count times the advance: neither depends on
    // the samples before, so they fill the block without a chain of sums, and where
    // the stage or the region ends is searched for rather than tested per sample.
    // Both are monotone in the count, which the search relies on. While the glide
    // moves the advance, the position is summed sample by sample, as it must be.
    // Since a positive length divides times below it to below 1 and the others to
    // at least 1, min (time / length, 1) reaches 1 exactly when the time reaches the
    // length, which is what the stage ends test here.
    forcedinline Step walk (Glide& g, Block& b, int& k, int n) noexcept
    {
        constexpr double never = std::numeric_limits<double>::infinity();
        while (k < n)
        {
            // The kill fade first, whether the envelope is on or not; with it off,
            // the voice sounds at full level to its end.
            Shape shape = Shape::release;
            double length = s.release;
            if (stage == EnvelopeStage::kill)
                shape = Shape::kill, length = killFadeSeconds;
            else if (! s.adsrOn)
                shape = Shape::fullLevel, length = never;
            else if (stage == EnvelopeStage::attack)
                shape = Shape::attack, length = s.attack;
            else if (stage == EnvelopeStage::decay)
                shape = Shape::decay, length = s.decay;
            else if (stage == EnvelopeStage::sustain)
                shape = Shape::sustainLevel, length = never;

            b.mark (k, shape, stageSamples + 1.0);
            bool stageEnds = false;

            // While the glide moves, one sample at a time.
            while (k < n && g.gliding)
            {
                g.next (s);
                if (! g.gliding)
                    break; // sample k is the first at the fixed point: anchored below
                anchored = false;
                position = g.advance + position;
                if (! (position < s.regionEnd)) // a NaN position ends the voice too
                    return Step::endsWithoutLevel;
                b.position[k] = position;
                stageSamples += 1.0;
                if (stageSamples * s.dt >= length)
                {
                    stageEnds = true;
                    break;
                }
                ++k;
            }

            if (! stageEnds)
            {
                if (k == n)
                    break;

                const double advance = g.advance;
                if (! anchored || advance != anchorAdvance)
                {
                    anchored = true;
                    anchorPosition = position;
                    anchorAdvance = advance;
                    anchorSamples = 0.0;
                }
                const double a0 = anchorSamples, p0 = anchorPosition, c0 = stageSamples, dt = s.dt;
                const double regionEnd = s.regionEnd;
                const int limit = n - k;
                const int stageEnd = firstReached (std::ceil (length / dt) - c0, limit,
                                                   [&] (int j) { return (c0 + (double) j) * dt >= length; });
                const int voiceEnd = firstReached (std::ceil ((regionEnd - p0) / advance) - a0, limit,
                                                   [&] (int j) { return ! (p0 + (a0 + (double) j) * advance < regionEnd); });

                const int filled = std::min (std::min (stageEnd, voiceEnd - 1), limit);
                double* const pos = b.position + k;
                VoiceKernel::counted ({ p0, a0 + 1.0, advance }, filled, pos);
                anchorSamples = a0 + (double) filled;
                stageSamples = c0 + (double) filled;
                if (filled > 0)
                    position = pos[filled - 1];

                if (voiceEnd <= stageEnd && voiceEnd <= limit)
                {
                    k += voiceEnd - 1;
                    position = p0 + (a0 + (double) voiceEnd) * advance;
                    return Step::endsWithoutLevel;
                }
                if (stageEnd > limit)
                {
                    k = n;
                    break;
                }
                k += stageEnd - 1;
            }

            // Sample k ends the stage.
            if (shape == Shape::kill || shape == Shape::release)
                return Step::endsWithLevel;
            if (shape == Shape::decay)
                b.mark (k, Shape::sustainLevel, 0.0); // the decay's last sample is at the sustain level
            stage = shape == Shape::attack ? EnvelopeStage::decay : EnvelopeStage::sustain;
            stageSamples = 0.0;
            ++k;
        }
        return Step::sounds;
    }

    // The stages' shapes for the kernel. The curved stages raise a 0..1 base to
    // 4^curve; a curve of 0 is a plain line (exponent 1), which the kernel keeps exact.
    VoiceKernel::Stage stageOf (Shape shape) const noexcept
    {
        VoiceKernel::Stage k;
        switch (shape)
        {
            case Shape::attack:
                k.length = s.attack;
                k.exponent = s.curveExpA;
                break;
            case Shape::decay:
                k.length = s.decay;
                k.exponent = s.curveExpD;
                k.falling = true;
                k.scale = 1.0f - s.sustain;
                k.offset = s.sustain;
                break;
            case Shape::release:
                k.length = s.release;
                k.exponent = s.curveExpR;
                k.falling = true;
                k.scale = releaseStartLevel;
                break;
            case Shape::kill:
                k.length = killFadeSeconds;
                k.start = (double) releaseStartLevel;
                k.falling = true;
                break;
            case Shape::sustainLevel:
            case Shape::fullLevel:
                break;
        }
        return k;
    }

    // The levels of the block's first n samples, stretch by stretch.
    void computeLevels (Block& b, int n) const noexcept
    {
        for (int r = 0; r < b.numStretches; ++r)
        {
            const auto& stretch = b.stretches[r];
            const int end = r + 1 < b.numStretches ? b.stretches[r + 1].first : n;
            float* out = b.level + stretch.first;
            const int count = end - stretch.first;
            if (stretch.shape == Shape::fullLevel || stretch.shape == Shape::sustainLevel)
                std::fill (out, out + count, stretch.shape == Shape::fullLevel ? 1.0f : s.sustain);
            else
                VoiceKernel::countedStageLevels (stageOf (stretch.shape), stretch.firstCount, s.dt, count, out);
        }
    }
};

// Advances one voice over the segment and adds it to the output; leaves
// v.active false once the voice has ended.
void renderVoice (VoiceSlot& v, const SegmentValues& s, float* left, float* right, int numSamples) noexcept
{
    VoiceRun run { s, v.position, v.stageSamples, v.anchored, v.anchorPosition, v.anchorAdvance,
                   v.anchorSamples, v.stage, v.level, v.releaseStartLevel };
    const double startRatio = s.glide ? v.currentRatio : v.targetRatio;
    Glide glide { s.glide, startRatio, startRatio * s.step, v.targetRatio };

    VoiceKernel::Mix mix;
    mix.left = s.srcL;
    mix.right = s.srcR;
    mix.frames = s.frames;
    mix.regionStart = s.regionStart;
    mix.regionEnd = s.regionEnd;
    mix.fadeInLength = s.fadeInLen;
    mix.fadeOutLength = s.fadeOutLen;
    mix.velocityGain = v.velocityGain;

    bool active = true;
    Block b;
    for (int done = 0; active && done < numSamples; done += Block::size)
    {
        const int n = std::min (Block::size, numSamples - done);
        b.numStretches = 0;
        int k = 0;
        const Step last = run.walk (glide, b, k, n);

        const int withLevel = last == Step::endsWithLevel ? k + 1 : k;
        run.computeLevels (b, withLevel);
        VoiceKernel::mix (mix, b.position, b.level, k, left + done, right + done);
        if (withLevel > 0)
            run.level = b.level[withLevel - 1];
        active = last == Step::sounds;
    }

    v.active = active;
    v.position = run.position;
    v.currentRatio = glide.currentRatio;
    v.stageTime = run.stageSamples * s.dt;
    v.stageSamples = run.stageSamples;
    v.anchored = run.anchored;
    v.anchorPosition = run.anchorPosition;
    v.anchorAdvance = run.anchorAdvance;
    v.anchorSamples = run.anchorSamples;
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
    s.frames = audio.getNumSamples();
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
