// Compiled once per instruction set by Highway's foreach_target, which includes this
// file again for each target. Compiled with -ffp-contract=off: the mixing must
// round every product and sum on its own, as the scalar expressions it replaces do
// (a fused multiply-add on the AVX2 and AVX-512 paths would round once and change
// the straight stages' samples). The power's own multiply-adds inside Highway's
// Exp and Log are explicit and unaffected.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "voices/VoiceKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "voices/VoiceKernels.h"

#include <cstddef>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace VoiceKernel
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DF = hn::Rebind<float, D>; // as many floats as D has doubles
using DI = hn::Rebind<std::int32_t, D>;

// Room for one vector of the widest target, for the last part of a stretch.
constexpr size_t maxLanes = HWY_MAX_BYTES / sizeof (double);

template <bool Curved>
HWY_INLINE void stageVector (const Stage& st, const double* time, float* level)
{
    const D d;
    const DF df;
    const auto one = hn::Set (d, 1.0);
    const auto q = hn::Div (hn::LoadU (d, time), hn::Set (d, st.length));
    const auto u = hn::IfThenElse (hn::Lt (one, q), one, q); // std::min (q, 1.0)
    auto base = st.falling ? hn::Sub (one, u) : u;
    base = hn::Mul (hn::Set (d, st.start), base);

    auto power = base;
    if (Curved)
    {
        // b^e = exp (e log b) for b in (0, 1); the ends are set exactly.
        const auto raised = hn::Exp (d, hn::Mul (hn::Set (d, st.exponent), hn::Log (d, base)));
        power = hn::IfThenElse (hn::Eq (base, one), one, hn::IfThenZeroElse (hn::Eq (base, hn::Zero (d)), raised));
    }
    const auto narrowed = hn::DemoteTo (df, power);
    hn::StoreU (hn::Add (hn::Mul (narrowed, hn::Set (df, st.scale)), hn::Set (df, st.offset)), df, level);
}

template <bool Curved>
HWY_INLINE void stageStretch (const Stage& st, const double* time, size_t n, float* level)
{
    const size_t lanes = hn::Lanes (D());
    size_t k = 0;
    for (; k + lanes <= n; k += lanes)
        stageVector<Curved> (st, time + k, level + k);

    if (k < n)
    {
        // The same lane-wise formula on a padded copy, so that a sample's level does
        // not depend on where the stretch ends.
        HWY_ALIGN double t[maxLanes] = {};
        HWY_ALIGN float l[maxLanes];
        std::memcpy (t, time + k, (n - k) * sizeof (double));
        stageVector<Curved> (st, t, l);
        std::memcpy (level + k, l, (n - k) * sizeof (float));
    }
}

void StageLevels (const Stage& st, const double* stageTime, int numSamples, float* level)
{
    if (numSamples <= 0)
        return;
    if (st.exponent == 1.0)
        stageStretch<false> (st, stageTime, (size_t) numSamples, level);
    else
        stageStretch<true> (st, stageTime, (size_t) numSamples, level);
}

// One channel of the sample, read at frames i and i + 1 and interpolated.
HWY_INLINE hn::Vec<DF> interpolate (const float* src, hn::Vec<DI> i, hn::Vec<DF> f)
{
    const DF df;
    const auto a = hn::GatherIndex (df, src, i);
    const auto b = hn::GatherIndex (df, src + 1, i);
    return hn::Add (hn::Mul (f, b), hn::Mul (hn::Sub (hn::Set (df, 1.0f), f), a));
}

template <bool Stereo>
HWY_INLINE void mixVector (const Mix& m, const double* position, const float* level, float* outL, float* outR)
{
    const D d;
    const DF df;
    const DI di;
    const auto pos = hn::LoadU (d, position);
    const auto i = hn::DemoteTo (di, pos); // truncates, as (int) does
    const auto f = hn::DemoteTo (df, hn::Sub (pos, hn::PromoteTo (d, i)));
    const auto sL = interpolate (m.left, i, f);
    const auto sR = Stereo ? interpolate (m.right, i, f) : sL;

    // Full gain past both fades; inside one, the smaller of the two ramps, clamped
    // to [0, 1] (std::min and juce::jlimit, comparison for comparison).
    const auto fromStart = hn::Sub (pos, hn::Set (d, m.regionStart));
    const auto toEnd = hn::Sub (hn::Set (d, m.regionEnd), pos);
    const auto full = hn::And (hn::Ge (fromStart, hn::Set (d, m.fadeInLength)),
                               hn::Ge (toEnd, hn::Set (d, m.fadeOutLength)));
    auto fade = hn::Set (df, 1.0f);
    if (! hn::AllTrue (d, full))
    {
        const auto zero = hn::Zero (d);
        const auto one = hn::Set (d, 1.0);
        const auto a = hn::Div (toEnd, hn::Set (d, m.fadeOutLength));
        const auto b = hn::Div (fromStart, hn::Set (d, m.fadeInLength));
        const auto smaller = hn::IfThenElse (hn::Lt (b, a), b, a);
        const auto clamped = hn::IfThenElse (hn::Lt (smaller, zero), zero,
                                             hn::IfThenElse (hn::Lt (one, smaller), one, smaller));
        fade = hn::DemoteTo (df, hn::IfThenElse (full, one, clamped));
    }

    const auto gain = hn::Mul (hn::Mul (hn::LoadU (df, level), hn::Set (df, m.velocityGain)), fade);
    hn::StoreU (hn::Add (hn::LoadU (df, outL), hn::Mul (sL, gain)), df, outL);
    hn::StoreU (hn::Add (hn::LoadU (df, outR), hn::Mul (sR, gain)), df, outR);
}

template <bool Stereo>
HWY_INLINE void mixStretch (const Mix& m, const double* position, const float* level, size_t n, float* outL,
                            float* outR)
{
    const size_t lanes = hn::Lanes (D());
    size_t k = 0;
    for (; k + lanes <= n; k += lanes)
        mixVector<Stereo> (m, position + k, level + k, outL + k, outR + k);

    if (k < n)
    {
        // Padding lanes read frames 0 and 1 (which every sample that plays has) and
        // are dropped.
        const size_t rest = n - k;
        HWY_ALIGN double p[maxLanes] = {};
        HWY_ALIGN float l[maxLanes] = {};
        HWY_ALIGN float ol[maxLanes] = {};
        HWY_ALIGN float orr[maxLanes] = {};
        std::memcpy (p, position + k, rest * sizeof (double));
        std::memcpy (l, level + k, rest * sizeof (float));
        std::memcpy (ol, outL + k, rest * sizeof (float));
        std::memcpy (orr, outR + k, rest * sizeof (float));
        mixVector<Stereo> (m, p, l, ol, orr);
        std::memcpy (outL + k, ol, rest * sizeof (float));
        std::memcpy (outR + k, orr, rest * sizeof (float));
    }
}

void MixVoice (const Mix& m, const double* position, const float* level, int numSamples, float* outL, float* outR)
{
    if (numSamples <= 0)
        return;
    if (m.right != m.left)
        mixStretch<true> (m, position, level, (size_t) numSamples, outL, outR);
    else
        mixStretch<false> (m, position, level, (size_t) numSamples, outL, outR);
}

std::int64_t Target() { return HWY_TARGET; }
} // namespace HWY_NAMESPACE
} // namespace VoiceKernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace VoiceKernel
{
HWY_EXPORT (StageLevels);
HWY_EXPORT (MixVoice);
HWY_EXPORT (Target);

void stageLevels (const Stage& stage, const double* stageTime, int numSamples, float* level) noexcept
{
    HWY_DYNAMIC_DISPATCH (StageLevels) (stage, stageTime, numSamples, level);
}

void mix (const Mix& voice, const double* position, const float* level, int numSamples, float* outLeft,
          float* outRight) noexcept
{
    HWY_DYNAMIC_DISPATCH (MixVoice) (voice, position, level, numSamples, outLeft, outRight);
}

bool isAvailable (std::int64_t target) noexcept
{
    if ((target & HWY_TARGETS) == 0 || (target & (target - 1)) != 0)
        return false;
    // The portable fallback runs anywhere; the CPU's report leaves it out.
    return target == HWY_EMU128 || target == HWY_SCALAR || (hwy::SupportedTargets() & target) != 0;
}

std::int64_t selected() noexcept { return HWY_DYNAMIC_DISPATCH (Target)(); }

const char* selectedName() noexcept { return hwy::TargetName (selected()); }
} // namespace VoiceKernel
#endif
