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

// The stage's base for one vector of stage times, in double exactly as the scalar
// expression computes it.
HWY_INLINE hn::Vec<D> stageBase (const Stage& st, hn::Vec<D> time)
{
    const D d;
    const auto one = hn::Set (d, 1.0);
    const auto q = hn::Div (time, hn::Set (d, st.length));
    const auto u = hn::IfThenElse (hn::Lt (one, q), one, q); // std::min (q, 1.0)
    const auto base = st.falling ? hn::Sub (one, u) : u;
    return hn::Mul (hn::Set (d, st.start), base);
}

// A straight stage: the base narrowed, as the scalar code does, so exact.
HWY_INLINE void straightVector (const Stage& st, hn::Vec<D> time, float* level)
{
    const DF df;
    const auto narrowed = hn::DemoteTo (df, stageBase (st, time));
    hn::StoreU (hn::Add (hn::Mul (narrowed, hn::Set (df, st.scale)), hn::Set (df, st.offset)), df, level);
}

// A curved stage, two vectors of stage times at once so that the power runs on a
// full vector of floats (twice the lanes of the doubles, and shorter polynomials).
// The base is narrowed before the power rather than after. For b in [0, 1] and an
// exponent p in [1/4, 4], b^p = exp (p log b): a relative error r in b moves b^p by
// p r b^p (at most 4 r), one in p log b by r b^p |p log b| (at most r / 2.718, as
// x exp (-x) is), one in the exponential by r b^p; with r a few units of 2^-24
// (Highway's float Log is within 4 of them, Exp within 1), that is a few 1e-7
// absolute. The ends are exact: a base of 0 gives 0 and a base of 1 gives 1.
#if HWY_TARGET == HWY_SCALAR
using DW = DF; // one lane: the power runs on one float
constexpr size_t curvedStep = 1;
#else
using DW = hn::Twice<DF>;
constexpr size_t curvedStep = 2;
#endif

// A curved stage's base by a multiplication with 1 / length instead of the division:
// the quotient u moves by a unit or two in the last place of the double, about 2e-16.
// A rising stage's base u carries that relatively, and the power (times at most 4)
// far below the float's rounding. A falling stage's base 1 - u carries it absolutely,
// which the power amplifies most near 0 (b^(1/4) moves by 1e-4 when b is a few such
// units): while u is below 1 - 2^-32 that is below 1e-9, and closer to the stage's
// end, and past it, the exact division is taken instead.
// Min stands for std::min here (they differ only on a NaN time, which takes the
// division); a curved stage starts at 1, so the multiplication by start is left out
// where it is.
HWY_INLINE hn::Vec<D> risingBase (const Stage& st, hn::Vec<D> perLength, hn::Vec<D> time)
{
    const D d;
    const auto u = hn::Min (hn::Mul (time, perLength), hn::Set (d, 1.0));
    return st.start == 1.0 ? u : hn::Mul (hn::Set (d, st.start), u);
}

HWY_INLINE hn::Vec<D> fallingBase (const Stage& st, hn::Vec<D> perLength, hn::Vec<D> time)
{
    const D d;
    const auto u = hn::Mul (time, perLength);
    if (! hn::AllTrue (d, hn::Lt (u, hn::Set (d, 1.0 - 0x1p-32))))
        return stageBase (st, time);
    const auto base = hn::Sub (hn::Set (d, 1.0), u);
    return st.start == 1.0 ? base : hn::Mul (hn::Set (d, st.start), base);
}

template <bool Rising>
HWY_INLINE hn::Vec<DF> narrowedBase (const Stage& st, hn::Vec<D> perLength, hn::Vec<D> time)
{
    const DF df;
    return hn::DemoteTo (df, Rising ? risingBase (st, perLength, time) : fallingBase (st, perLength, time));
}

template <bool Rising>
HWY_INLINE void curvedVector (const Stage& st, hn::Vec<D> perLength, hn::Vec<D> time, hn::Vec<D> nextTime, float* level)
{
    const DW dw;
#if HWY_TARGET == HWY_SCALAR
    (void) nextTime;
    const auto b = narrowedBase<Rising> (st, perLength, time);
#else
    const auto b = hn::Combine (dw, narrowedBase<Rising> (st, perLength, nextTime), narrowedBase<Rising> (st, perLength, time));
#endif
    // Subnormal bases are lifted to the smallest normal float, whose power is below
    // 4e-10 for every exponent here; a base of 0 is set to 0 below. A base of 1 needs
    // no such care: its logarithm is 0 and the exponential of 0 is 1, both exactly.
    const auto logB = hn::impl::Log<DW, hn::Vec<DW>, false> (dw, hn::Max (b, hn::Set (dw, 1.17549435e-38f)));
    const auto x = hn::Mul (hn::Set (dw, (float) st.exponent), logB);

    // Highway's Exp, assembled from its own pieces with what is known here: x is
    // never above 0, so the half that rounds x / ln 2 to the nearest integer takes
    // the sign of a negative x (for x = 0 both halves round to 0). Exp scales by 2^q
    // in two steps so that q may reach -150; here q is kept at -126 or above (x at
    // least -87.5), where one step with its Pow2I rounds the same, and below that,
    // where Exp's result is under 1.1e-38, the power is 0. Everywhere else the
    // result is Exp's bit for bit. That range test shares one selection with the
    // base-of-0 test.
    hn::impl::ExpImpl<float> expImpl;
    const auto q = expImpl.ToInt32 (dw, hn::MulAdd (x, hn::Set (dw, static_cast<float> (+1.442695040888963407359924681)),
                                                    hn::Set (dw, -0.5f)));
    const auto raised = hn::Mul (hn::Add (expImpl.ExpPoly (dw, expImpl.ExpReduce (dw, x, q)), hn::Set (dw, 1.0f)),
                                 expImpl.Pow2I (dw, q));
    const auto keep = hn::And (hn::Ge (x, hn::Set (dw, -87.5f)), hn::Ne (b, hn::Zero (dw)));
    const auto power = hn::IfThenElseZero (keep, raised);
    hn::StoreU (hn::MulAdd (power, hn::Set (dw, st.scale), hn::Set (dw, st.offset)), dw, level);
}

enum class Kind { straight, rising, falling };

// Where a stretch's stage times come from, from a cursor on: an array, or counted,
// (first + j) * dt for its sample j, which gives the same times as the array the
// scalar expression would fill (the counts are whole numbers, exact in double).
struct StoredTimes
{
    const double* time;

    HWY_INLINE hn::Vec<D> at (size_t k) const { return hn::LoadU (D(), time + k); }
    HWY_INLINE StoredTimes advanced (size_t by) const { return { time + by }; }

    // The last count times, padded, so that a sample's level does not depend on
    // where the stretch ends.
    HWY_INLINE StoredTimes rest (size_t count, double* padded) const
    {
        std::memcpy (padded, time, count * sizeof (double));
        return { padded };
    }
};

struct CountedTimes
{
    hn::Vec<D> counts; // first, first + 1, ...
    hn::Vec<D> dt;

    HWY_INLINE hn::Vec<D> at (size_t k) const
    {
        return hn::Mul (k == 0 ? counts : hn::Add (counts, hn::Set (D(), (double) k)), dt);
    }
    HWY_INLINE CountedTimes advanced (size_t by) const { return { hn::Add (counts, hn::Set (D(), (double) by)), dt }; }
    HWY_INLINE CountedTimes rest (size_t, double*) const { return *this; }
};

template <Kind K, class Times>
HWY_INLINE void stageVector (const Stage& st, hn::Vec<D> perLength, const Times& times, float* level)
{
    if (K == Kind::straight)
        straightVector (st, times.at (0), level);
    else
        // One float vector takes the times of curvedStep double vectors; where that is
        // one (the portable path), the next vector's times may lie past the stretch.
        curvedVector<K == Kind::rising> (st, perLength, times.at (0),
                                         curvedStep == 2 ? times.at (hn::Lanes (D())) : times.at (0), level);
}

template <Kind K, class Times>
HWY_INLINE void stageStretch (const Stage& st, Times times, size_t n, float* level)
{
    const D d;
    const auto perLength = hn::Set (d, 1.0 / st.length);
    const size_t lanes = hn::Lanes (d) * (K == Kind::straight ? 1 : curvedStep);
    size_t k = 0;
    for (; k + lanes <= n; k += lanes)
    {
        stageVector<K> (st, perLength, times, level + k);
        times = times.advanced (lanes);
    }

    if (k < n)
    {
        HWY_ALIGN double t[2 * maxLanes] = {};
        HWY_ALIGN float l[2 * maxLanes];
        stageVector<K> (st, perLength, times.rest (n - k, t), l);
        std::memcpy (level + k, l, (n - k) * sizeof (float));
    }
}

template <class Times>
HWY_INLINE void stageLevelsFrom (const Stage& st, const Times& times, int numSamples, float* level)
{
    if (numSamples <= 0)
        return;
    if (st.exponent == 1.0)
        stageStretch<Kind::straight> (st, times, (size_t) numSamples, level);
    else if (st.falling)
        stageStretch<Kind::falling> (st, times, (size_t) numSamples, level);
    else
        stageStretch<Kind::rising> (st, times, (size_t) numSamples, level);
}

void StageLevels (const Stage& st, const double* stageTime, int numSamples, float* level)
{
    stageLevelsFrom (st, StoredTimes { stageTime }, numSamples, level);
}

void CountedStageLevels (const Stage& st, double firstCount, double dt, int numSamples, float* level)
{
    const D d;
    stageLevelsFrom (st, CountedTimes { hn::Iota (d, firstCount), hn::Set (d, dt) }, numSamples, level);
}

HWY_INLINE hn::Vec<DF> lerp (hn::Vec<DF> a, hn::Vec<DF> b, hn::Vec<DF> f)
{
    const DF df;
    return hn::Add (hn::Mul (f, b), hn::Mul (hn::Sub (hn::Set (df, 1.0f), f), a));
}

// One channel of the sample, read at frames i and i + 1 and interpolated.
HWY_INLINE hn::Vec<DF> interpolate (const float* src, hn::Vec<DI> i, hn::Vec<DF> f)
{
    const DF df;
    return lerp (hn::GatherIndex (df, src, i), hn::GatherIndex (df, src + 1, i), f);
}

// Both channels at frames i and i + 1. A gather costs about one load per lane; when
// every read of the vector lies within one full-width vector of frames from the
// first lane's (so at ratios up to about 1), one load and two shuffles per channel
// fetch the same values, so the result is the same either way.
template <bool Stereo>
HWY_INLINE void readFrames (const Mix& m, hn::Vec<DI> i, hn::Vec<DF> f, hn::Vec<DF>& sL, hn::Vec<DF>& sR)
{
#if HWY_TARGET != HWY_SCALAR
    const DF df;
    const DI di;
    const hn::ScalableTag<float> dw;
    const hn::ScalableTag<std::int32_t> dwi;
    const hn::Rebind<std::uint32_t, D> du;
    const size_t windowLanes = hn::Lanes (dw);
    const std::int32_t i0 = hn::GetLane (i);
    if (windowLanes == 2 * hn::Lanes (df) && i0 >= 0 && (std::int64_t) i0 + (std::int64_t) windowLanes <= m.frames)
    {
        const auto rel = hn::Sub (i, hn::Set (di, i0));
        // Unsigned, so that a lane before the first one fails too.
        if (hn::AllTrue (du, hn::Lt (hn::BitCast (du, rel), hn::Set (du, (std::uint32_t) windowLanes - 1))))
        {
            const auto at = hn::IndicesFromVec (dw, hn::ZeroExtendVector (dwi, rel));
            const auto next = hn::IndicesFromVec (dw, hn::ZeroExtendVector (dwi, hn::Add (rel, hn::Set (di, 1))));
            const auto wl = hn::LoadU (dw, m.left + i0);
            sL = lerp (hn::LowerHalf (hn::TableLookupLanes (wl, at)), hn::LowerHalf (hn::TableLookupLanes (wl, next)), f);
            if (Stereo)
            {
                const auto wr = hn::LoadU (dw, m.right + i0);
                sR = lerp (hn::LowerHalf (hn::TableLookupLanes (wr, at)), hn::LowerHalf (hn::TableLookupLanes (wr, next)), f);
            }
            else
            {
                sR = sL;
            }
            return;
        }
    }
#endif
    sL = interpolate (m.left, i, f);
    sR = Stereo ? interpolate (m.right, i, f) : sL;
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
    hn::Vec<DF> sL, sR;
    readFrames<Stereo> (m, i, f, sL, sR);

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

void CountedRun (const Counted& c, int numSamples, double* position)
{
    const D d;
    const size_t lanes = hn::Lanes (d);
    const size_t n = numSamples > 0 ? (size_t) numSamples : 0;
    const auto stride = hn::Set (d, (double) lanes);
    const auto origin = hn::Set (d, c.origin);
    const auto advance = hn::Set (d, c.advance);
    auto count = hn::Iota (d, c.firstCount);
    size_t k = 0;
    for (; k + lanes <= n; k += lanes)
    {
        hn::StoreU (hn::Add (origin, hn::Mul (count, advance)), d, position + k);
        count = hn::Add (count, stride);
    }
    for (; k < n; ++k)
        position[k] = c.origin + (c.firstCount + (double) k) * c.advance;
}

std::int64_t Target() { return HWY_TARGET; }
} // namespace HWY_NAMESPACE
} // namespace VoiceKernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace VoiceKernel
{
HWY_EXPORT (StageLevels);
HWY_EXPORT (CountedStageLevels);
HWY_EXPORT (MixVoice);
HWY_EXPORT (CountedRun);
HWY_EXPORT (Target);

void counted (const Counted& c, int numSamples, double* position) noexcept
{
    HWY_DYNAMIC_DISPATCH (CountedRun) (c, numSamples, position);
}

void stageLevels (const Stage& stage, const double* stageTime, int numSamples, float* level) noexcept
{
    HWY_DYNAMIC_DISPATCH (StageLevels) (stage, stageTime, numSamples, level);
}

void countedStageLevels (const Stage& stage, double firstCount, double dt, int numSamples, float* level) noexcept
{
    HWY_DYNAMIC_DISPATCH (CountedStageLevels) (stage, firstCount, dt, numSamples, level);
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
