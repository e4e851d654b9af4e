/*
 * Runs a stereo pair in place through an eight-line feedback delay reverb. Each sample, the mono
 * sum passes a pre-delay and two parallel allpass chains, then joins the feedback of eight
 * modulated delay lines, whose outputs are tapped, tone-filtered and mixed with the dry input. The
 * constructor sizes the buffers for one sample rate; process then keeps all its state in members,
 * so consecutive calls continue one signal.
 */
#pragma once

#include "effects/DelayBuffer.h"
#include "effects/EffectClamp.h"
#include "effects/NetworkReverb.h"

#include <algorithm>
#include <array>
#include <cmath>

// The reverb network written the plain way, one scalar line after another, with every
// decay gain and mix gain computed afresh on each sample: the reference the engine's
// NetworkReverb is held to.
class ReverbReference
{
public:
    static constexpr int numLines = NetworkReverb::numLines;

    explicit ReverbReference (double rate)
    {
        sampleRate = (float) rate;
        const float a = (float) (rate / 44100.0);
        const float lineBaseLength[numLines] = { 1031, 1327, 1523, 1871, 2153, 2447, 2749, 3079 };
        const float allpassBaseLength[4] = { 142, 107, 379, 277 };
        const float chainFactor[2] = { 1.0f, 1.13f };
        for (int k = 0; k < numLines; ++k)
        {
            nominalLength[(size_t) k] = a * lineBaseLength[k];
            lines[(size_t) k].resize (64 - (int) (-2.3f * nominalLength[(size_t) k]) + 4);
            currentLength[(size_t) k] = nominalLength[(size_t) k];
        }
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 4; ++j)
                diffusers[(size_t) c][(size_t) j].resize ((int) ((a * allpassBaseLength[j]) * chainFactor[c]) + 1);
        preDelay.resize (8 + (int) (0.08 * rate));
    }

    void process (float* left, float* right, int numSamples, const ReverbSettings& settings)
    {
        constexpr float twoPi = 6.2831855f;
        const float sr = sampleRate;
        const float lo = clampEffectValue (settings.lowCut, 20.0f, 1000.0f);
        const float cLo = 1.0f - std::exp (-twoPi * lo / sr);
        // The argument order matters for NaN: both comparisons are then false, and std::min
        // returns its first argument, 0.45 of the rate.
        const float hi = settings.highCut < 1000.0f ? 1000.0f : std::min (0.45f * sr, settings.highCut);
        const float cHi = 1.0f - std::exp (-twoPi * hi / sr);
        const float s = clampEffectValue (settings.room, 0.0f, 1.0f);
        const float t60 = 3.3f * s * s + 0.5f + 1.2f * s;
        const float q = 0.7f + 1.5f * s;
        // Switching off only moves the target to 0; the network keeps running while wet fades.
        const float w = settings.on ? clampEffectValue (settings.amount, 0.0f, 1.0f) : 0.0f;
        const float p = 0.012f * sr;
        const float d = (1.0f - 0.5f * s) * 0.4f + 0.22f;
        const float lfoStep = 0.35f / sr;
        const float decayDenominator = t60 * sr;

        for (int i = 0; i < numSamples; ++i)
        {
            wet += (w - wet) * 0.002f;
            lfoPhase += lfoStep;
            if (lfoPhase > 1.0f)
                lfoPhase -= 1.0f;

            preDelay.write ((left[i] + right[i]) * 0.5f);
            const float u = preDelay.readBehind (p);
            float chainOut[2];
            for (int c = 0; c < 2; ++c)
            {
                float x = u;
                for (auto& allpass : diffusers[(size_t) c])
                    x = allpass.allpass (x, 0.62f);
                chainOut[c] = x;
            }
            const float v = (chainOut[0] + chainOut[1]) * 0.25f;

            float o[numLines], h[numLines];
            for (int k = 0; k < numLines; ++k)
            {
                auto& length = currentLength[(size_t) k];
                length += (q * nominalLength[(size_t) k] - length) * 0.0004f;
                // Every line is read before any is written below. o keeps the raw outputs for the
                // taps, while h is mixed in place.
                o[k] = lines[(size_t) k].readBehind (length + 1.6f * std::sin (twoPi * ((0.7f + 0.13f * (float) k) * lfoPhase + 0.125f * (float) k)));
                h[k] = o[k];
            }
            // Butterflies of span 1, 2 and 4 form an 8 x 8 Hadamard transform. The factor
            // 0.35355338 below, 1/sqrt(8), makes it energy-preserving, so the loss comes from g
            // and the damping alone.
            for (int span = 1; span < numLines; span *= 2)
                for (int block = 0; block < numLines; block += 2 * span)
                    for (int j = block; j < block + span; ++j)
                    {
                        const float a = h[j], b = h[j + span];
                        h[j] = a + b;
                        h[j + span] = a - b;
                    }
            for (int k = 0; k < numLines; ++k)
            {
                // Gives 60 dB of loss per t60 whatever the line length: with t60 * sr = 24000, a
                // 2400-sample line gets 10^-0.3, or 6 dB a pass, and makes ten passes in that
                // time.
                const float g = std::pow (10.0f, -3.0f * currentLength[(size_t) k] / decayDenominator);
                auto& damp = dampState[(size_t) k];
                damp += (g * h[k] * 0.35355338f - damp) * d;
                lines[(size_t) k].write (damp + v);
            }

            float tap[2] = { (o[0] - o[2] + o[4] - o[6]) * 0.5f, (o[1] - o[3] + o[5] - o[7]) * 0.5f };
            for (int ch = 0; ch < 2; ++ch)
            {
                // Two one-pole high-pass stages, then two one-pole low-pass stages.
                for (int stage = 0; stage < 2; ++stage)
                {
                    auto& st = toneState[(size_t) (stage * 2 + ch)];
                    st += (tap[ch] - st) * cLo;
                    tap[ch] = tap[ch] - st;
                }
                for (int stage = 0; stage < 2; ++stage)
                {
                    auto& st = toneState[(size_t) (4 + stage * 2 + ch)];
                    st += (tap[ch] - st) * cHi;
                    tap[ch] = st;
                }
            }

            // At wet 0 this gives dry gain 1 and tail gain 0; at wet 1, about 0.649 and 1.141.
            const float phi = wet * 1.5707964f * 0.55f;
            left[i] = std::cos (phi) * left[i] + 1.5f * std::sin (phi) * tap[0];
            right[i] = std::cos (phi) * right[i] + 1.5f * std::sin (phi) * tap[1];
        }
    }

private:
    float sampleRate;
    std::array<DelayBuffer, numLines> lines;
    std::array<float, numLines> nominalLength {}, currentLength {}, dampState {};
    std::array<std::array<DelayBuffer, 4>, 2> diffusers;
    DelayBuffer preDelay;
    // Slots 0 to 3 hold the high-pass stages and 4 to 7 the low-pass stages, left before right in
    // each pair.
    std::array<float, 8> toneState {};
    float lfoPhase = 0.0f;
    float wet = 0.0f;
};
