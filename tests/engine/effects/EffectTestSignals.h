#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Signals and measurements shared by the effect tests.
namespace effecttest
{
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (int n = 0) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}
    int size() const { return (int) left.size(); }
    bool operator== (const Stereo& o) const { return left == o.left && right == o.right; }
};

// Deterministic white noise in [-amplitude, amplitude], different on each channel.
inline Stereo noise (int n, float amplitude = 0.5f, std::uint32_t seed = 1)
{
    Stereo s (n);
    std::uint32_t x = seed * 2654435761u + 1u;
    auto next = [&x, amplitude]
    {
        x = x * 1664525u + 1013904223u;
        return ((float) (x >> 8) / 8388608.0f - 1.0f) * amplitude;
    };
    for (int i = 0; i < n; ++i)
    {
        s.left[(size_t) i] = next();
        s.right[(size_t) i] = next();
    }
    return s;
}

inline Stereo sine (int n, double frequency, double sampleRate, float amplitude)
{
    Stereo s (n);
    for (int i = 0; i < n; ++i)
        s.left[(size_t) i] = s.right[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * frequency * i / sampleRate);
    return s;
}

// Amplitude of the component at `frequency` over [start, start + count), found by
// projecting onto a sine and a cosine; count should span whole periods.
inline double amplitudeAt (const std::vector<float>& x, double frequency, double sampleRate, int start, int count)
{
    double s = 0.0, c = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        const double phase = 2.0 * M_PI * frequency * i / sampleRate;
        s += x[(size_t) i] * std::sin (phase);
        c += x[(size_t) i] * std::cos (phase);
    }
    return 2.0 * std::sqrt (s * s + c * c) / count;
}

inline double decibels (double gain) { return 20.0 * std::log10 (gain); }

// A time in seconds that the effects turn into exactly `samples` samples at the rate
// (the product is taken in single precision there).
inline float secondsForSamples (double sampleRate, float samples)
{
    float seconds = samples / (float) sampleRate;
    while ((float) sampleRate * seconds < samples)
        seconds = std::nextafter (seconds, 1.0f);
    while ((float) sampleRate * seconds > samples)
        seconds = std::nextafter (seconds, 0.0f);
    return seconds;
}
} // namespace effecttest
