#include "NetworkReverb.h"

#include "EffectClamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef TONVALE_NETWORK_REVERB_CONSTANTS
#define TONVALE_NETWORK_REVERB_CONSTANTS
namespace tonvalereverb
{
constexpr float twoPi = 6.2831855f;
constexpr float allpassGain = 0.62f;
constexpr float lineBaseLength[NetworkReverb::numLines] = { 1031, 1327, 1523, 1871, 2153, 2447, 2749, 3079 };
constexpr float allpassBaseLength[NetworkReverb::allpassesPerChain] = { 142, 107, 379, 277 };
constexpr float chainFactor[NetworkReverb::numChains] = { 1.0f, 1.13f };

// The values that hold for one call.
struct CallConstants
{
    float cLo, cHi, q, w, p, d, lfoStep, decayDenominator;
};

inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}
} // namespace tonvalereverb
#endif

// The kernel is compiled once for every instruction set Highway can reach on x86-64;
// the best one the CPU runs is chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/NetworkReverb.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

HWY_BEFORE_NAMESPACE();
namespace tonvalereverb
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Eight lanes where the instruction set has them (AVX2, AVX-512), else two vectors of
// four (SSSE3, SSE4), or eight single lanes on the portable fallback.
using D = hn::CappedTag<float, 8>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using VI = hn::Vec<DI>;
constexpr size_t lanes = hn::MaxLanes (D());
constexpr int numVectors = NetworkReverb::numLines / (int) lanes;
static_assert (lanes == 1 || lanes == 4 || lanes == 8, "the lines fill one, two or eight vectors");

const char* TargetName() { return hwy::TargetName (HWY_TARGET); }

// The unnormalised Walsh-Hadamard transform of the eight values in h, natural order: the
// same sums and differences, in the same order of stages, as the butterfly a + b, a - b
// on each pair (an added negation is exact). The stages within a vector are shuffles.
template <size_t L, class DV, class VV>
HWY_INLINE void hadamard (DV d, VV* h)
{
    // Unqualified, so that the shuffles are looked up only where the lanes have them.
    if constexpr (L >= 4)
    {
        HWY_ALIGN static constexpr float oddSign[8] = { 1, -1, 1, -1, 1, -1, 1, -1 };
        HWY_ALIGN static constexpr float pairSign[8] = { 1, 1, -1, -1, 1, 1, -1, -1 };
        const VV oddNegative = hn::Load (d, oddSign);
        const VV upperPairNegative = hn::Load (d, pairSign);
        for (int j = 0; j < numVectors; ++j)
        {
            h[j] = hn::Add (Shuffle2301 (h[j]), hn::Mul (h[j], oddNegative));
            h[j] = hn::Add (Shuffle1032 (h[j]), hn::Mul (h[j], upperPairNegative));
        }
    }
    if constexpr (L == 8)
    {
        HWY_ALIGN static constexpr float halfSign[8] = { 1, 1, 1, 1, -1, -1, -1, -1 };
        h[0] = hn::Add (SwapAdjacentBlocks (h[0]), hn::Mul (h[0], hn::Load (d, halfSign)));
    }
    else
    {
        for (int span = 1; span < numVectors; span *= 2)
            for (int block = 0; block < numVectors; block += 2 * span)
                for (int j = block; j < block + span; ++j)
                {
                    const VV a = h[j], b = h[j + span];
                    h[j] = hn::Add (a, b);
                    h[j + span] = hn::Sub (a, b);
                }
    }
}

// The slots `slot` and `slot` + 1 of the storage, lane by lane, into a and b.
template <class DV, class VV, class VIV>
HWY_INLINE void ReadPairs (DV d, const float* storage, VIV slot, VV& a, VV& b)
{
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    if constexpr (hn::MaxLanes (DV()) == 8)
    {
        // Two adjacent floats are one 64-bit lane: two gathers of four pairs instead of
        // two of eight floats. Lines 0 1 4 5 go in one, 2 3 6 7 in the other, so that a
        // shuffle within each 128-bit half puts the lines back in order.
        HWY_ALIGN std::int32_t at[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (at), slot.raw);
        const auto pair = [storage, &at] (int k) { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (storage + at[k])); };
        const __m128 pairs01 = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (0), pair (1)));
        const __m128 pairs23 = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (2), pair (3)));
        const __m128 pairs45 = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (4), pair (5)));
        const __m128 pairs67 = _mm_castsi128_ps (_mm_unpacklo_epi64 (pair (6), pair (7)));
        const __m256 first = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs01), pairs45, 1);
        const __m256 second = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairs23), pairs67, 1);
        a = VV { _mm256_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)) };
        b = VV { _mm256_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)) };
        return;
    }
#endif
    const hn::RebindToSigned<DV> dsi;
    a = hn::GatherIndex (d, storage, slot);
    b = hn::GatherIndex (d, storage, hn::Add (slot, hn::Set (dsi, 1)));
}

void RunNetwork (ReverbNetworkState& s, const CallConstants& c, float* left, float* right, int numSamples)
{
    const D d;
    const DI di;
    float* const storage = s.lineStorage.data();

    V length[numVectors], target[numVectors], lengthF[numVectors], rate[numVectors], offset[numVectors];
    V damp[numVectors], gain[numVectors], gainLength[numVectors];
    VI lineLength[numVectors], lineStart[numVectors], writePos[numVectors];
    for (int j = 0; j < numVectors; ++j)
    {
        const size_t at = (size_t) j * lanes;
        length[j] = hn::Load (d, s.currentLength.data() + at);
        target[j] = hn::Mul (hn::Set (d, c.q), hn::Load (d, s.nominalLength.data() + at));
        lineLength[j] = hn::Load (di, s.lineLength.data() + at);
        lineStart[j] = hn::Load (di, s.lineStart.data() + at);
        writePos[j] = hn::Load (di, s.writePos.data() + at);
        lengthF[j] = hn::ConvertTo (d, lineLength[j]);
        damp[j] = hn::Load (d, s.dampState.data() + at);
        gain[j] = hn::Load (d, s.gainValue.data() + at);
        gainLength[j] = hn::Load (d, s.gainLength.data() + at);
        // Line k's sine runs at (0.7 + 0.13 k) times the base rate, k / 8 of a turn apart.
        HWY_ALIGN float r[lanes], o[lanes];
        for (size_t k = 0; k < lanes; ++k)
        {
            r[k] = 0.7f + 0.13f * (float) (at + k);
            o[k] = 0.125f * (float) (at + k);
        }
        rate[j] = hn::Load (d, r);
        offset[j] = hn::Load (d, o);
    }

    const V glide = hn::Set (d, 0.0004f);
    const V depth = hn::Set (d, 1.6f);
    const V turn = hn::Set (d, twoPi);
    const V minusThree = hn::Set (d, -3.0f);
    const V denominator = hn::Set (d, c.decayDenominator);
    const V ln10 = hn::Set (d, 2.302585093f);
    const V scale = hn::Set (d, 0.35355338f);
    const V dampCoefficient = hn::Set (d, c.d);
    const VI one = hn::Set (di, 1);
    const V perLength = hn::Mul (hn::Div (minusThree, denominator), ln10);
    const V half = hn::Set (d, 0.5f);
    const V unit = hn::Set (d, 1.0f);
    int gainSteps = s.gainSteps;


    // The scalar state in locals: a float written to the output could otherwise be the
    // state, and every sample would reload it.
    float wet = s.wet, lfoPhase = s.lfoPhase;
    float tone[8];
    std::copy (s.toneState.begin(), s.toneState.end(), tone);
    float mixDry = s.mixDry, mixWet = s.mixWet;
    std::uint32_t mixKey = s.mixKey;
    bool mixKeyValid = s.mixKeyValid, gainsValid = s.gainsValid;

    // Neither the diffusers nor the modulation depend on the network's feedback: both run
    // over the stretch first, so that the network's loop below carries only the lines.
    float* const diffused = s.diffused.data();
    float* const lineValues = s.lineValues.data();
    // The eight offsets 1.6 sin (2 pi (rate phase + offset)) at one phase.
    const auto sines = [&] (float phaseValue, V* into) {
        const V phase = hn::Set (d, phaseValue);
        for (int j = 0; j < numVectors; ++j)
            into[j] = hn::Mul (depth, hn::Sin (d, hn::Mul (turn, hn::Add (hn::Mul (rate[j], phase), offset[j]))));
    };
    const auto storeModulation = [&] (int i, const V* values) {
        for (int j = 0; j < numVectors; ++j)
            hn::StoreU (values[j], d, lineValues + (size_t) i * NetworkReverb::numLines + (size_t) j * lanes);
    };

    // The sines turn less than a thousandth of a turn in a segment of 16 samples, so
    // between exact values at the segment's ends a straight line in the phase is within
    // about 3e-7 of a sample of the sine: below the rounding of the read position itself.
    // A segment in which the phase wraps (and the offsets jump) takes the exact sines on
    // every sample. Segments are counted from the last reset, not from the call, and a
    // call that ends inside one works out the rest of its phases (the step is the same on
    // every call), so a block split into stretches gives the unsplit block's output.
    constexpr int segment = ReverbNetworkState::modulationSegment;
    int done = 0;
    // The sines at the end of the last whole segment, which begin the next one.
    V carried[numVectors];
    bool haveCarried = false;
    while (done < numSamples)
    {
        float phaseAt[segment];
        bool wrapped = false;
        float phase = s.segmentPhase;
        for (int m = 0; m < segment; ++m)
        {
            phase += c.lfoStep;
            if (phase > 1.0f)
            {
                phase -= 1.0f;
                wrapped = true;
            }
            phaseAt[m] = phase;
        }
        const int from = s.segmentPosition;
        const int to = std::min (segment, from + numSamples - done);
        const float span = phaseAt[segment - 1] - s.segmentPhase;
        V values[numVectors];
        if (wrapped || ! (span > 0.0f))
        {
            for (int m = from; m < to; ++m)
            {
                sines (phaseAt[m], values);
                storeModulation (done + m - from, values);
            }
            haveCarried = false;
        }
        else
        {
            V startSines[numVectors], slope[numVectors];
            if (haveCarried)
                std::copy (carried, carried + numVectors, startSines);
            else
                sines (s.segmentPhase, startSines);
            sines (phaseAt[segment - 1], carried);
            haveCarried = true;
            for (int j = 0; j < numVectors; ++j)
                slope[j] = hn::Sub (carried[j], startSines[j]);
            const float perPhase = 1.0f / span;
            for (int m = from; m < to; ++m)
            {
                const V w = hn::Set (d, m == segment - 1 ? 1.0f : (phaseAt[m] - s.segmentPhase) * perPhase);
                for (int j = 0; j < numVectors; ++j)
                    values[j] = hn::MulAdd (slope[j], w, startSines[j]);
                storeModulation (done + m - from, values);
            }
        }
        done += to - from;
        lfoPhase = phaseAt[to - 1];
        if (to == segment)
        {
            s.segmentPhase = phaseAt[segment - 1];
            s.segmentPosition = 0;
        }
        else
            s.segmentPosition = to;
    }

    // The pre-delay's and the diffusers' buffers in locals, with the same arithmetic as
    // DelayBuffer: a store into one buffer could otherwise be a store into another's
    // bookkeeping, and every step would reload all of it. The pre-delay's output goes
    // to both chains' working buffers.
    struct Ring
    {
        float* data;
        int length;
        int position;
    };
    Ring pre { s.preDelay.buffer.data(), s.preDelay.length(), s.preDelay.writePos };
    Ring ring[NetworkReverb::numChains][NetworkReverb::allpassesPerChain];
    for (int ch = 0; ch < NetworkReverb::numChains; ++ch)
        for (int k = 0; k < NetworkReverb::allpassesPerChain; ++k)
        {
            auto& allpass = s.diffusers[(size_t) ch][(size_t) k];
            ring[ch][k] = { allpass.buffer.data(), allpass.length(), allpass.writePos };
        }
    float* const chainFirst = s.chainWork.data();
    float* const chainSecond = chainFirst + s.diffused.size();
    for (int i = 0; i < numSamples; ++i)
    {
        pre.data[pre.position] = (left[i] + right[i]) * 0.5f;
        if (++pre.position >= pre.length)
            pre.position = 0;
        float at = (float) pre.position - c.p;
        while (at < 0.0f)
            at += (float) pre.length;
        int i0 = (int) at;
        const float frac = at - (float) i0;
        if (i0 >= pre.length)
            i0 -= pre.length;
        int i1 = i0 + 1;
        if (i1 >= pre.length)
            i1 -= pre.length;
        const float first = pre.data[i0];
        const float u = first + (pre.data[i1] - first) * frac;
        chainFirst[i] = u;
        chainSecond[i] = u;
    }

    // Each allpass takes the whole stretch before the next one does: an allpass reads a
    // slot written a whole buffer length earlier, so its samples depend on one another
    // only that far apart, and within a run of consecutive slots they go a vector at a
    // time, each lane reading and then rewriting its own slot.
    const V gainOfAllpass = hn::Set (d, allpassGain);
    for (int ch = 0; ch < NetworkReverb::numChains; ++ch)
    {
        float* const x = ch == 0 ? chainFirst : chainSecond;
        for (auto& allpass : ring[ch])
            for (int i = 0; i < numSamples;)
            {
                const int run = std::min (numSamples - i, allpass.length - allpass.position);
                float* const held = allpass.data + allpass.position;
                float* const in = x + i;
                int m = 0;
                for (; m + (int) lanes <= run; m += (int) lanes)
                {
                    const V xv = hn::LoadU (d, in + m);
                    const V y = hn::Sub (hn::LoadU (d, held + m), hn::Mul (gainOfAllpass, xv));
                    hn::StoreU (hn::Add (xv, hn::Mul (gainOfAllpass, y)), d, held + m);
                    hn::StoreU (y, d, in + m);
                }
                for (; m < run; ++m)
                {
                    const float y = held[m] - allpassGain * in[m];
                    held[m] = in[m] + allpassGain * y;
                    in[m] = y;
                }
                i += run;
                allpass.position += run;
                if (allpass.position == allpass.length)
                    allpass.position = 0;
            }
    }
    for (int i = 0; i < numSamples; ++i)
        diffused[i] = (chainFirst[i] + chainSecond[i]) * 0.25f;
    s.preDelay.writePos = pre.position;
    for (int ch = 0; ch < NetworkReverb::numChains; ++ch)
        for (int k = 0; k < NetworkReverb::allpassesPerChain; ++k)
            s.diffusers[(size_t) ch][(size_t) k].writePos = ring[ch][k].position;

    // The lines' writes wait for the end of a chunk of samples: every read looks back
    // further than a chunk, and every write lands further than a chunk ahead of the
    // slots read (see chunkLimit), so no read in a chunk meets a write of the same chunk,
    // and the writes of a line then go to consecutive slots.
    HWY_ALIGN float feedChunk[ReverbNetworkState::maxChunk * NetworkReverb::numLines];
    HWY_ALIGN std::int32_t chunkStart[NetworkReverb::numLines];
    const int chunk = s.chunkLimit;
    for (int first = 0; first < numSamples; first += chunk)
    {
        const int n = std::min (chunk, numSamples - first);
        for (int j = 0; j < numVectors; ++j)
            hn::Store (writePos[j], di, chunkStart + (size_t) j * lanes);

        for (int i = first; i < first + n; ++i)
        {
            // This sample's modulation comes in, its eight line outputs go out.
            float* const values = lineValues + (size_t) i * NetworkReverb::numLines;
            const V v = hn::Set (d, diffused[i]);
            V o[numVectors], h[numVectors];
            bool lengthsMoved = ! gainsValid;
            for (int j = 0; j < numVectors; ++j)
            {
                length[j] = hn::Add (length[j], hn::Mul (hn::Sub (target[j], length[j]), glide));
                lengthsMoved = lengthsMoved || ! hn::AllTrue (d, hn::Eq (length[j], gainLength[j]));
                const V lookBack = hn::Add (length[j], hn::LoadU (d, values + (size_t) j * lanes));

                // The read `lookBack` slots behind the write position, interpolated between
                // two slots of the line's circle (0 < lookBack <= length).
                V t = hn::Sub (hn::ConvertTo (d, writePos[j]), lookBack);
                t = hn::IfThenElse (hn::Lt (t, hn::Zero (d)), hn::Add (t, lengthF[j]), t);
                VI i0 = hn::ConvertTo (di, t);
                const V frac = hn::Sub (t, hn::ConvertTo (d, i0));
                i0 = hn::IfThenElse (hn::Lt (i0, lineLength[j]), i0, hn::Sub (i0, lineLength[j]));
                // The slot after the last is the mirror of the first, so the second slot of a
                // read is always the next one in memory.
                V a, b;
                ReadPairs (d, storage, hn::Add (lineStart[j], i0), a, b);
                o[j] = hn::Add (a, hn::Mul (hn::Sub (b, a), frac));
                h[j] = o[j];
            }
            hadamard<lanes> (d, h);

            // 10^(-3 length / (t60 rate)): the line's share of 60 dB in the decay time. While
            // the lengths glide, a gain follows its length's step by the factor
            // e^(x) ~ 1 + x + x^2 / 2 (x below 1e-3, so the series is exact to 1e-10); the
            // exact exponential every eighth sample and once the glide stops keeps the
            // rounding of the products from adding up.
            if (lengthsMoved || gainSteps > 0)
            {
                if (lengthsMoved && gainsValid && gainSteps < 7)
                {
                    for (int j = 0; j < numVectors; ++j)
                    {
                        const V x = hn::Mul (hn::Sub (length[j], gainLength[j]), perLength);
                        gain[j] = hn::Mul (gain[j], hn::MulAdd (hn::MulAdd (x, half, unit), x, unit));
                        gainLength[j] = length[j];
                    }
                    ++gainSteps;
                }
                else
                {
                    for (int j = 0; j < numVectors; ++j)
                    {
                        gainLength[j] = length[j];
                        gain[j] = hn::Exp (d, hn::Mul (hn::Div (hn::Mul (minusThree, length[j]), denominator), ln10));
                    }
                    gainSteps = 0;
                }
                gainsValid = true;
            }

            float* const feed = feedChunk + (size_t) (i - first) * NetworkReverb::numLines;
            for (int j = 0; j < numVectors; ++j)
            {
                damp[j] = hn::Add (damp[j], hn::Mul (hn::Sub (hn::Mul (hn::Mul (gain[j], h[j]), scale), damp[j]), dampCoefficient));
                hn::Store (hn::Add (damp[j], v), d, feed + (size_t) j * lanes);
                hn::StoreU (o[j], d, values + (size_t) j * lanes);
                const VI next = hn::Add (writePos[j], one);
                writePos[j] = hn::IfThenElseZero (hn::Lt (next, lineLength[j]), next);
            }
        }

        // Each line's n writes, in runs that end at the end of its circle; a write to the
        // first slot goes to its mirror too.
        int position[NetworkReverb::numLines];
        std::copy (chunkStart, chunkStart + NetworkReverb::numLines, position);
        int written = 0;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
        if constexpr (lanes == 8)
        {
            // Eight samples of the eight lines at a time, turned from one row per sample
            // into one row per line, while no line's circle ends or begins among them.
            for (; written + 8 <= n; written += 8)
            {
                bool straight = true;
                for (int k = 0; k < NetworkReverb::numLines; ++k)
                    straight = straight && position[k] > 0 && position[k] + 8 <= s.lineLength[(size_t) k];
                if (! straight)
                    break;
                const float* const rows = feedChunk + (size_t) written * NetworkReverb::numLines;
                __m256 r[8], t[8], u[8];
                for (int m = 0; m < 8; ++m)
                    r[m] = _mm256_load_ps (rows + 8 * m);
                for (int m = 0; m < 8; m += 2)
                {
                    t[m] = _mm256_unpacklo_ps (r[m], r[m + 1]);
                    t[m + 1] = _mm256_unpackhi_ps (r[m], r[m + 1]);
                }
                for (int m = 0; m < 8; m += 4)
                {
                    u[m] = _mm256_shuffle_ps (t[m], t[m + 2], _MM_SHUFFLE (1, 0, 1, 0));
                    u[m + 1] = _mm256_shuffle_ps (t[m], t[m + 2], _MM_SHUFFLE (3, 2, 3, 2));
                    u[m + 2] = _mm256_shuffle_ps (t[m + 1], t[m + 3], _MM_SHUFFLE (1, 0, 1, 0));
                    u[m + 3] = _mm256_shuffle_ps (t[m + 1], t[m + 3], _MM_SHUFFLE (3, 2, 3, 2));
                }
                for (int k = 0; k < 4; ++k)
                {
                    _mm256_storeu_ps (storage + s.lineStart[(size_t) k] + position[k], _mm256_permute2f128_ps (u[k], u[k + 4], 0x20));
                    _mm256_storeu_ps (storage + s.lineStart[(size_t) k + 4] + position[k + 4], _mm256_permute2f128_ps (u[k], u[k + 4], 0x31));
                }
                for (int k = 0; k < NetworkReverb::numLines; ++k)
                    position[k] += 8;
            }
        }
#endif
        for (int k = 0; k < NetworkReverb::numLines; ++k)
        {
            float* const line = storage + s.lineStart[(size_t) k];
            const int circle = s.lineLength[(size_t) k];
            for (int i = written; i < n;)
            {
                const int run = std::min (n - i, circle - position[k]);
                const float* from = feedChunk + (size_t) i * NetworkReverb::numLines + (size_t) k;
                if (position[k] == 0)
                    line[circle] = *from;
                for (int m = 0; m < run; ++m)
                    line[position[k] + m] = from[(size_t) m * NetworkReverb::numLines];
                i += run;
                position[k] += run;
                if (position[k] == circle)
                    position[k] = 0;
            }
        }
    }

    // The cuts and the mix only take the network's taps.
    for (int i = 0; i < numSamples; ++i)
    {
        const float* const out = lineValues + (size_t) i * NetworkReverb::numLines;
        float tapL = (out[0] - out[2] + out[4] - out[6]) * 0.5f;
        float tapR = (out[1] - out[3] + out[5] - out[7]) * 0.5f;

        // Low cut: two one-pole high-pass stages per channel.
        for (int stage = 0; stage < 2; ++stage)
        {
            auto& sL = tone[stage * 2];
            auto& sR = tone[stage * 2 + 1];
            sL += (tapL - sL) * c.cLo;
            tapL = tapL - sL;
            sR += (tapR - sR) * c.cLo;
            tapR = tapR - sR;
        }
        // High cut: two one-pole low-pass stages per channel.
        for (int stage = 0; stage < 2; ++stage)
        {
            auto& sL = tone[4 + stage * 2];
            auto& sR = tone[4 + stage * 2 + 1];
            sL += (tapL - sL) * c.cHi;
            tapL = sL;
            sR += (tapR - sR) * c.cHi;
            tapR = sR;
        }

        wet += (c.w - wet) * 0.002f;
        const float phi = wet * 1.5707964f * 0.55f;
        const auto key = bitsOf (phi);
        if (! mixKeyValid || key != mixKey)
        {
            mixKey = key;
            mixKeyValid = true;
            mixDry = std::cos (phi);
            mixWet = 1.5f * std::sin (phi);
        }

        left[i] = mixDry * left[i] + mixWet * tapL;
        right[i] = mixDry * right[i] + mixWet * tapR;
    }

    s.wet = wet;
    s.lfoPhase = lfoPhase;
    std::copy (tone, tone + 8, s.toneState.begin());
    s.mixDry = mixDry;
    s.mixWet = mixWet;
    s.mixKey = mixKey;
    s.mixKeyValid = mixKeyValid;
    s.gainsValid = gainsValid;
    s.gainSteps = gainSteps;

    for (int j = 0; j < numVectors; ++j)
    {
        const size_t at = (size_t) j * lanes;
        hn::Store (length[j], d, s.currentLength.data() + at);
        hn::Store (writePos[j], di, s.writePos.data() + at);
        hn::Store (damp[j], d, s.dampState.data() + at);
        hn::Store (gain[j], d, s.gainValue.data() + at);
        hn::Store (gainLength[j], d, s.gainLength.data() + at);
    }
}
} // namespace HWY_NAMESPACE
} // namespace tonvalereverb
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tonvalereverb
{
HWY_EXPORT (RunNetwork);
HWY_EXPORT (TargetName);
} // namespace tonvalereverb

using namespace tonvalereverb;

void NetworkReverb::prepare (double sr, int maximumBlockSize)
{
    // The kernel works in stretches of at most this many samples.
    const int stretch = std::max (1, std::min (maximumBlockSize, 4096));
    state.diffused.assign ((size_t) stretch, 0.0f);
    state.lineValues.assign ((size_t) stretch * numLines, 0.0f);
    state.chainWork.assign ((size_t) stretch * numChains, 0.0f);

    sampleRate = (float) sr;
    const float a = (float) (sr / 44100.0);

    std::int32_t start = 0;
    for (int k = 0; k < numLines; ++k)
    {
        const float nominal = a * lineBaseLength[k];
        state.nominalLength[(size_t) k] = nominal;
        // Room for the longest look-back (2.2 x nominal plus modulation) with margin.
        state.lineLength[(size_t) k] = 64 - (int) (-2.3f * nominal) + 4;
        state.lineStart[(size_t) k] = start;
        // One slot more than the circle: the mirror of its first slot.
        start += state.lineLength[(size_t) k] + 1;
    }
    state.lineStorage.assign ((size_t) start, 0.0f);
    // A read looks back at least 0.7 x nominal less the modulation depth (1.6) and the
    // interpolation's slot; a write lands at least 65 slots ahead of the furthest read
    // (the length's margin over 2.2 x nominal plus modulation).
    const int shortestLookBack = (int) (0.7f * state.nominalLength[0]) - 3;
    state.chunkLimit = std::clamp (shortestLookBack, 1, ReverbNetworkState::maxChunk);

    for (int c = 0; c < numChains; ++c)
        for (int j = 0; j < allpassesPerChain; ++j)
            state.diffusers[(size_t) c][(size_t) j].resize ((int) ((a * allpassBaseLength[j]) * chainFactor[c]) + 1);

    state.preDelay.resize (8 + (int) (0.08 * sr));
    reset();

    // The first dispatch picks the instruction set; done here, off the audio thread.
    HWY_DYNAMIC_DISPATCH (RunNetwork) (state, CallConstants {}, nullptr, nullptr, 0);
}

void NetworkReverb::reset() noexcept
{
    std::fill (state.lineStorage.begin(), state.lineStorage.end(), 0.0f);
    state.writePos.fill (0);
    state.currentLength = state.nominalLength;
    for (auto& chain : state.diffusers)
        for (auto& allpass : chain)
            allpass.clear();
    state.preDelay.clear();
    state.dampState.fill (0.0f);
    state.toneState.fill (0.0f);
    state.lfoPhase = 0.0f;
    state.segmentPhase = 0.0f;
    state.segmentPosition = 0;
    state.wet = 0.0f;
    state.gainsValid = false;
    state.gainSteps = 0;
    state.mixKeyValid = false;
}

void NetworkReverb::process (float* left, float* right, int numSamples, const ReverbSettings& settings) noexcept
{
    if (numSamples <= 0)
        return;

    const float sr = sampleRate;
    const float lo = clampEffectValue (settings.lowCut, 20.0f, 1000.0f);
    const float hi = settings.highCut < 1000.0f ? 1000.0f : std::min (0.45f * sr, settings.highCut);
    // A NaN room counts as the smallest room: every length, look-back and gain below
    // stays finite, so no read position can leave its buffer.
    const float s = clampEffectValue (settings.room, 0.0f, 1.0f);
    const float t60 = 3.3f * s * s + 0.5f + 1.2f * s;

    CallConstants c;
    c.cLo = 1.0f - std::exp (-twoPi * lo / sr);
    c.cHi = 1.0f - std::exp (-twoPi * hi / sr);
    c.q = 0.7f + 1.5f * s;
    c.w = settings.on ? clampEffectValue (settings.amount, 0.0f, 1.0f) : 0.0f;
    c.p = 0.012f * sr;
    c.d = (1.0f - 0.5f * s) * 0.4f + 0.22f;
    c.lfoStep = 0.35f / sr;
    c.decayDenominator = t60 * sr;

    // A different denominator makes every stored gain stale.
    if (bitsOf (c.decayDenominator) != bitsOf (state.gainDenominator))
    {
        state.gainDenominator = c.decayDenominator;
        state.gainsValid = false;
    }

    const int stretch = (int) state.diffused.size();
    for (int start = 0; start < numSamples; start += stretch)
        HWY_DYNAMIC_DISPATCH (RunNetwork) (state, c, left + start, right + start, std::min (stretch, numSamples - start));
}

const char* ReverbKernel::selectedName() noexcept
{
    return HWY_DYNAMIC_DISPATCH (TargetName)();
}
#endif // HWY_ONCE
