// The shaping kernels are compiled once per instruction set: Highway includes this
// file again for every target it builds.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/Saturator.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <cstddef>
#include <cstdint>

#ifndef TONVALE_SATURATION_JOB
#define TONVALE_SATURATION_JOB
namespace saturationkernel
{
// One channel pair of a chunk to shape. The drive factor r and the curve's normaliser or
// step count are either one value for the chunk or one per sample.
struct ShapeJob
{
    int shape;                // soft, tube, hard, fold or bits
    const float* inLeft;
    const float* inRight;
    float* outLeft;
    float* outRight;
    int numSamples;
    const float* rPerSample;  // nullptr: rConstant for every sample
    const float* scalePerSample;
    float rConstant;
    float scaleConstant;
    float tubeOffset;         // tanh (0.28), as the scalar code rounds it
};
} // namespace saturationkernel
#endif

HWY_BEFORE_NAMESPACE();
namespace saturationkernel
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// clampEffectValue lane by lane, a NaN giving the lower bound as there.
template <class D, class V>
HWY_INLINE V clampLanes (D d, V v, float lower, float upper)
{
    const auto lo = hn::Set (d, lower), hi = hn::Set (d, upper);
    const V atLeast = hn::IfThenElse (hn::Ge (v, lo), v, lo);
    return hn::IfThenElse (hn::Gt (atLeast, hi), hi, atLeast);
}

// std::round (half away from zero), exactly: v - trunc (v) is exact in float.
template <class D, class V>
HWY_INLINE V roundHalfAway (D d, V v)
{
    const V t = hn::Trunc (v);
    const V away = hn::CopySignToAbs (hn::Set (d, 1.0f), v);
    return hn::IfThenElse (hn::Ge (hn::Abs (hn::Sub (v, t)), hn::Set (d, 0.5f)), hn::Add (t, away), t);
}

// The curves of the scalar code, each lane on its own. Hard, Bits and the clamps round
// exactly as there; Soft, Tube and Fold differ by the vector tanh's and sin's few ULP.
template <int Shape, class D, class V>
HWY_INLINE V shapeLanes (D d, V x, V r, V scale, V tubeOffset)
{
    if constexpr (Shape == 1) // tube
        return hn::Div (hn::Sub (hn::Tanh (d, hn::Add (hn::Mul (x, r), hn::Set (d, 0.28f))), tubeOffset), scale);
    else if constexpr (Shape == 2) // hard
        return hn::Mul (clampLanes (d, hn::Mul (x, r), -1.0f, 1.0f), hn::Set (d, 0.85f));
    else if constexpr (Shape == 3) // fold
        return hn::Mul (hn::Sin (d, clampLanes (d, hn::Mul (hn::Mul (hn::Set (d, 1.1f), x), r), -3.0f, 3.0f)),
                        hn::Set (d, 0.9f));
    else if constexpr (Shape == 4) // bits
        return hn::Mul (hn::Div (roundHalfAway (d, hn::Mul (clampLanes (d, x, -1.0f, 1.0f), scale)), scale),
                        hn::Set (d, 0.9f));
    else // soft
        return hn::Div (hn::Tanh (d, hn::Mul (x, r)), scale);
}

// Full vectors along the chunk; a tail shorter than a vector goes through a padded copy,
// so that every sample is shaped by the same lane arithmetic wherever it falls.
template <int Shape>
HWY_INLINE void shapeChunk (const ShapeJob& job)
{
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes (d);
    const size_t n = (size_t) job.numSamples;
    const auto offset = hn::Set (d, job.tubeOffset);
    const bool perSample = job.rPerSample != nullptr;
    const auto rFixed = hn::Set (d, job.rConstant);
    const auto scaleFixed = hn::Set (d, job.scaleConstant);

    auto one = [&] (const float* inL, const float* inR, const float* r, const float* scale, float* outL, float* outR)
    {
        const auto rv = perSample ? hn::LoadU (d, r) : rFixed;
        const auto sv = perSample ? hn::LoadU (d, scale) : scaleFixed;
        hn::StoreU (shapeLanes<Shape> (d, hn::LoadU (d, inL), rv, sv, offset), d, outL);
        hn::StoreU (shapeLanes<Shape> (d, hn::LoadU (d, inR), rv, sv, offset), d, outR);
    };

    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        one (job.inLeft + i, job.inRight + i, perSample ? job.rPerSample + i : nullptr,
             perSample ? job.scalePerSample + i : nullptr, job.outLeft + i, job.outRight + i);

    if (i < n)
    {
        constexpr size_t maxLanes = HWY_MAX_BYTES / sizeof (float);
        HWY_ALIGN float inL[maxLanes] = {}, inR[maxLanes] = {}, r[maxLanes], scale[maxLanes], outL[maxLanes], outR[maxLanes];
        for (size_t k = 0; k < maxLanes; ++k)
        {
            r[k] = job.rConstant;
            scale[k] = job.scaleConstant;
        }
        for (size_t k = 0; i + k < n; ++k)
        {
            inL[k] = job.inLeft[i + k];
            inR[k] = job.inRight[i + k];
            if (perSample)
            {
                r[k] = job.rPerSample[i + k];
                scale[k] = job.scalePerSample[i + k];
            }
        }
        one (inL, inR, r, scale, outL, outR);
        for (size_t k = 0; i + k < n; ++k)
        {
            job.outLeft[i + k] = outL[k];
            job.outRight[i + k] = outR[k];
        }
    }
}

void ShapeStretch (const ShapeJob* job)
{
    switch (job->shape)
    {
        case 1: shapeChunk<1> (*job); break;
        case 2: shapeChunk<2> (*job); break;
        case 3: shapeChunk<3> (*job); break;
        case 4: shapeChunk<4> (*job); break;
        default: shapeChunk<0> (*job); break;
    }
}

std::int64_t CompiledTarget() { return HWY_TARGET; }
} // namespace HWY_NAMESPACE
} // namespace saturationkernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "Saturator.h"

#include "EffectClamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Everything below is compiled for baseline x86-64 (no fused multiply-add), so that the
// smoothing, the DC blockers, the followers, the match gain and the Rate mode's hold
// round exactly as they always have; only the shaping runs in the vector kernels above.

namespace saturationkernel
{
HWY_EXPORT (ShapeStretch);
HWY_EXPORT (CompiledTarget);
} // namespace saturationkernel

namespace
{
// The shaping curve of a mode: the drive factor r and the mode's normaliser or step count.
struct Curve
{
    int mode;
    float scale;
};

Curve curveFor (int mode, float r) noexcept
{
    switch (mode)
    {
        case Saturator::tube: return { mode, std::tanh (0.9f * r + 0.2f) };
        case Saturator::hard:
        case Saturator::fold: return { mode, 1.0f };
        // The drive picks the resolution; the input itself is not amplified.
        case Saturator::bits: return { mode, std::pow (2.0f, 11.0f - 8.0f * std::sqrt (clampEffectValue ((r - 1.0f) / 17.0f, 0.0f, 1.0f))) };
        default: return { Saturator::soft, std::tanh (r) };
    }
}
} // namespace

bool SaturationKernel::isAvailable (std::int64_t target) noexcept
{
    if ((target & (target - 1)) != 0 || (target & (HWY_TARGETS)) == 0)
        return false;
    // The baseline target is the fallback that always runs; hwy::SupportedTargets()
    // reports the test mock while one is set.
    return target == HWY_STATIC_TARGET || (target & hwy::SupportedTargets()) != 0;
}

std::int64_t SaturationKernel::selected() noexcept
{
    // The first dispatch picks the best target the CPU (or the test mock) allows.
    return HWY_DYNAMIC_DISPATCH (saturationkernel::CompiledTarget)();
}

void Saturator::prepare (double newSampleRate, int /*maximumBlockSize*/)
{
    sampleRate = (float) newSampleRate;
    chooseKernel();
    reset();
}

void Saturator::chooseKernel() noexcept
{
    // Resolved while preparing, so that the audio thread only ever calls through the
    // pointer: Highway's first dispatch detects the CPU.
    kernelTarget = SaturationKernel::selected();
    shapeKernel = &HWY_DYNAMIC_DISPATCH (saturationkernel::ShapeStretch);
}

void Saturator::reset() noexcept
{
    dcL = dcR = 0.0f;
    mix = 0.0f;
    drive = 0.0f;
    dryPow = wetPow = 0.0f;
    gain = 1.0f;
}

void Saturator::process (float* left, float* right, int numSamples, const SaturationSettings& settings) noexcept
{
    if (numSamples <= 0)
        return;

    if (shapeKernel == nullptr)
        chooseKernel(); // only without prepare(), which the chain always calls first

    const float sr = sampleRate;
    Stretch s;
    s.on = settings.on;
    s.mode = settings.mode;
    s.match = settings.match;
    s.target = s.on ? 1.0f : 0.0f;
    s.cF = 1.0f - std::exp (-1.0f / (sr * 0.06f));
    s.cDC = 1.0f - std::exp (-75.398224f / sr);
    s.driveGoal = clampEffectValue (settings.drive, 0.0f, 1.0f);

    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (left + start, right + start, std::min (chunkSize, numSamples - start), s);
}

void Saturator::processChunk (float* left, float* right, int n, const Stretch& s) noexcept
{
    // The on/off and drive glides do not depend on the signal. Once both sit at their
    // fixed points (the next step rounds back to the same value) they stay there, and
    // every sample of the chunk uses the same mix, drive and curve.
    const bool settled = mix + (s.target - mix) * 0.01f == mix && drive + (s.driveGoal - drive) * 0.01f == drive;

    // While fading out the mix only falls, so the samples left untouched are the last ones.
    int active = n;
    if (settled)
    {
        if (mix < 0.0005f && ! s.on)
            return;
    }
    else
    {
        active = 0;
        for (int i = 0; i < n; ++i)
        {
            mix += (s.target - mix) * 0.01f;
            drive += (s.driveGoal - drive) * 0.01f;
            if (mix < 0.0005f && ! s.on)
                continue;
            mixAt[(size_t) i] = mix;
            driveAt[(size_t) i] = drive;
            active = i + 1;
        }
    }
    if (active == 0)
        return;

    float* yL = wetLeft.data();
    float* yR = wetRight.data();

    // The Rate mode's hold is recursive: it runs in the loop below, with the filters.
    const bool holding = s.mode == rate;
    if (! holding)
    {
        // The curve depends only on the mode and r: once the drive has settled, the last
        // one is the one to use (r compared bit for bit).
        auto curveAt = [this, &s] (float r) noexcept
        {
            std::uint32_t rBits;
            std::memcpy (&rBits, &r, sizeof rBits);
            if (! curveValid || s.mode != curveMode || rBits != curveDriveBits)
            {
                const auto fresh = curveFor (s.mode, r);
                curveMode = s.mode;
                curveDriveBits = rBits;
                curveShape = fresh.mode;
                curveScale = fresh.scale;
                curveValid = true;
            }
        };

        saturationkernel::ShapeJob job {};
        job.inLeft = left;
        job.inRight = right;
        job.outLeft = yL;
        job.outRight = yR;
        job.numSamples = active;
        job.tubeOffset = std::tanh (0.28f);

        if (settled)
        {
            const float r = 17.0f * drive * drive + 1.0f;
            curveAt (r);
            job.rConstant = r;
            job.scaleConstant = curveScale;
        }
        else
        {
            for (int i = 0; i < active; ++i)
            {
                const float d = driveAt[(size_t) i];
                const float r = 17.0f * d * d + 1.0f;
                curveAt (r);
                rAt[(size_t) i] = r;
                scaleAt[(size_t) i] = curveScale;
            }
            job.rPerSample = rAt.data();
            job.scalePerSample = scaleAt.data();
            job.rConstant = rAt[0];
            job.scaleConstant = scaleAt[0];
        }
        // A mode change within a chunk is impossible (one mode per call), so the shape
        // of the last curve is the chunk's.
        job.shape = curveShape;
        shapeKernel (&job);
    }

    // The recursive part runs sample by sample, with what does not depend on the running
    // states taken out into loops over the chunk (which the compiler runs over vectors):
    // the dry power's input before it, the mix into the audio after it. Every value is
    // worked out as in one loop over the samples. r and the curve values are used up by
    // now, so their scratch holds the dry powers' inputs and the match gains.
    float* const dryIn = rAt.data();
    float* const gains = scaleAt.data();
    for (int i = 0; i < active; ++i)
        dryIn[i] = (left[i] * left[i] + right[i] * right[i]) * 0.5f;

    // The states live in locals for the loop, out of memory from one sample to the next.
    const float cDC = s.cDC, cF = s.cF;
    const bool match = s.match;
    float dcl = dcL, dcr = dcR, dry = dryPow, wet = wetPow, g0 = gain;
    float phase = holdPhase, period0 = holdPeriod, heldL = holdLeft, heldR = holdRight;
    for (int i = 0; i < active; ++i)
    {
        float wL, wR;
        if (holding)
        {
            const float d = settled ? drive : driveAt[(size_t) i];
            const float period = 39.0f * d * d + 1.0f;
            phase += 1.0f;
            period0 = period;
            if (phase >= period)
            {
                phase -= period;
                heldL = left[i];
                heldR = right[i];
            }
            wL = heldL * 0.9f;
            wR = heldR * 0.9f;
        }
        else
        {
            wL = yL[i];
            wR = yR[i];
        }

        dcl += (wL - dcl) * cDC;
        wL -= dcl;
        dcr += (wR - dcr) * cDC;
        wR -= dcr;

        dry += (dryIn[i] - dry) * cF;
        wet += ((wL * wL + wR * wR) * 0.5f - wet) * cF;

        const float g = match ? clampEffectValue (std::sqrt ((dry + 1e-9f) / (wet + 1e-9f)), 0.25f, 4.0f) : 1.0f;
        g0 += (g - g0) * 0.002f;

        yL[i] = wL;
        yR[i] = wR;
        gains[i] = g0;
    }
    dcL = dcl;
    dcR = dcr;
    dryPow = dry;
    wetPow = wet;
    gain = g0;
    holdPhase = phase;
    holdPeriod = period0;
    holdLeft = heldL;
    holdRight = heldR;

    const float* const w0 = yL;
    const float* const w1 = yR;
    if (settled)
    {
        const float m = mix;
        for (int i = 0; i < active; ++i)
        {
            left[i] += (gains[i] * w0[i] - left[i]) * m;
            right[i] += (gains[i] * w1[i] - right[i]) * m;
        }
    }
    else
    {
        const float* const m = mixAt.data();
        for (int i = 0; i < active; ++i)
        {
            left[i] += (gains[i] * w0[i] - left[i]) * m[i];
            right[i] += (gains[i] * w1[i] - right[i]) * m[i];
        }
    }
}

#endif // HWY_ONCE
