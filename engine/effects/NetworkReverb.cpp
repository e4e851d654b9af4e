#include "NetworkReverb.h"

#include "EffectClamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float allpassGain = 0.62f;
constexpr float lineBaseLength[NetworkReverb::numLines] = { 1031, 1327, 1523, 1871, 2153, 2447, 2749, 3079 };
constexpr float allpassBaseLength[NetworkReverb::allpassesPerChain] = { 142, 107, 379, 277 };
constexpr float chainFactor[NetworkReverb::numChains] = { 1.0f, 1.13f };

std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// In-place unnormalised Walsh-Hadamard transform of eight values, natural order.
void hadamard8 (float* h) noexcept
{
    for (int span = 1; span < 8; span *= 2)
        for (int block = 0; block < 8; block += 2 * span)
            for (int j = block; j < block + span; ++j)
            {
                const float a = h[j];
                const float b = h[j + span];
                h[j] = a + b;
                h[j + span] = a - b;
            }
}
} // namespace

void NetworkReverb::prepare (double sr, int)
{
    sampleRate = (float) sr;
    const float a = (float) (sr / 44100.0);

    for (int k = 0; k < numLines; ++k)
    {
        nominalLengths[(size_t) k] = a * lineBaseLength[k];
        // Room for the longest look-back (2.2 x nominal plus modulation) with margin.
        lines[(size_t) k].resize (64 - (int) (-2.3f * nominalLengths[(size_t) k]) + 4);
        currentLengths[(size_t) k] = nominalLengths[(size_t) k];
    }

    for (int c = 0; c < numChains; ++c)
        for (int j = 0; j < allpassesPerChain; ++j)
            diffusers[(size_t) c][(size_t) j].resize ((int) ((a * allpassBaseLength[j]) * chainFactor[c]) + 1);

    preDelay.resize (8 + (int) (0.08 * sr));
    reset();
}

void NetworkReverb::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (auto& chain : diffusers)
        for (auto& allpass : chain)
            allpass.clear();
    preDelay.clear();
    dampState.fill (0.0f);
    toneState.fill (0.0f);
    lfoPhase = 0.0f;
    wetAmount = 0.0f;
    gainKeysValid = false;
    mixKeyValid = false;
}

void NetworkReverb::process (float* left, float* right, int numSamples, const ReverbSettings& settings) noexcept
{
    if (numSamples <= 0)
        return;

    const float sr = sampleRate;
    const float lo = clampEffectValue (settings.lowCut, 20.0f, 1000.0f);
    const float cLo = 1.0f - std::exp (-twoPi * lo / sr);
    const float hi = settings.highCut < 1000.0f ? 1000.0f : std::min (0.45f * sr, settings.highCut);
    const float cHi = 1.0f - std::exp (-twoPi * hi / sr);
    // A NaN room counts as the smallest room: every length, look-back and gain below
    // stays finite, so no read position can leave its buffer.
    const float s = clampEffectValue (settings.room, 0.0f, 1.0f);
    const float t60 = 3.3f * s * s + 0.5f + 1.2f * s;
    const float q = 0.7f + 1.5f * s;
    const float w = settings.on ? clampEffectValue (settings.amount, 0.0f, 1.0f) : 0.0f;
    const float p = 0.012f * sr;
    const float d = (1.0f - 0.5f * s) * 0.4f + 0.22f;
    const float lfoStep = 0.35f / sr;
    const float decayDenominator = t60 * sr;

    if (! gainKeysValid || bitsOf (decayDenominator) != gainDenominatorKey)
    {
        // A different denominator makes every stored gain stale.
        gainDenominatorKey = bitsOf (decayDenominator);
        for (int k = 0; k < numLines; ++k)
        {
            gainKey[(size_t) k] = bitsOf (currentLengths[(size_t) k]);
            gainValue[(size_t) k] = std::pow (10.0f, -3.0f * currentLengths[(size_t) k] / decayDenominator);
        }
        gainKeysValid = true;
    }

    float o[numLines];
    float h[numLines];

    for (int i = 0; i < numSamples; ++i)
    {
        wetAmount += (w - wetAmount) * 0.002f;
        lfoPhase += lfoStep;
        if (lfoPhase > 1.0f)
            lfoPhase -= 1.0f;

        preDelay.write ((left[i] + right[i]) * 0.5f);
        const float u = preDelay.readBehind (p);

        float chainOut[numChains];
        for (int c = 0; c < numChains; ++c)
        {
            float x = u;
            for (auto& allpass : diffusers[(size_t) c])
                x = allpass.allpass (x, allpassGain);
            chainOut[c] = x;
        }
        const float v = (chainOut[0] + chainOut[1]) * 0.25f;

        // The sines first and the reads afterwards: the same values, but the reads no
        // longer wait on one call after another.
        float lookBack[numLines];
        for (int k = 0; k < numLines; ++k)
        {
            auto& length = currentLengths[(size_t) k];
            length += (q * nominalLengths[(size_t) k] - length) * 0.0004f;
            lookBack[k] = length + 1.6f * std::sin (twoPi * ((0.7f + 0.13f * (float) k) * lfoPhase + 0.125f * (float) k));
        }
        for (int k = 0; k < numLines; ++k)
            o[k] = lines[(size_t) k].readBehind (lookBack[k]);

        std::copy (o, o + numLines, h);
        hadamard8 (h);

        for (int k = 0; k < numLines; ++k)
        {
            const float length = currentLengths[(size_t) k];
            const auto key = bitsOf (length);
            if (key != gainKey[(size_t) k])
            {
                gainKey[(size_t) k] = key;
                gainValue[(size_t) k] = std::pow (10.0f, -3.0f * length / decayDenominator);
            }
            const float g = gainValue[(size_t) k];

            auto& damp = dampState[(size_t) k];
            damp += (g * h[k] * 0.35355338f - damp) * d;
            lines[(size_t) k].write (damp + v);
        }

        float tapL = (o[0] - o[2] + o[4] - o[6]) * 0.5f;
        float tapR = (o[1] - o[3] + o[5] - o[7]) * 0.5f;

        // Low cut: two one-pole high-pass stages per channel.
        for (int stage = 0; stage < 2; ++stage)
        {
            auto& sL = toneState[(size_t) (stage * 2)];
            auto& sR = toneState[(size_t) (stage * 2 + 1)];
            sL += (tapL - sL) * cLo;
            tapL = tapL - sL;
            sR += (tapR - sR) * cLo;
            tapR = tapR - sR;
        }
        // High cut: two one-pole low-pass stages per channel.
        for (int stage = 0; stage < 2; ++stage)
        {
            auto& sL = toneState[(size_t) (4 + stage * 2)];
            auto& sR = toneState[(size_t) (4 + stage * 2 + 1)];
            sL += (tapL - sL) * cHi;
            tapL = sL;
            sR += (tapR - sR) * cHi;
            tapR = sR;
        }

        const float phi = wetAmount * 1.5707964f * 0.55f;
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
}
