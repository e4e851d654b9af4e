/*
 * Estimates the pitch of a recording as a fractional MIDI note with a confidence. Sixteen windows
 * are spread over the samples, the quiet ones are skipped, and each of the rest yields a period
 * from the dips of its normalised difference function. The median of the resulting notes is the
 * answer, and the confidence grows with the clarity and number of windows that agree with it.
 */
#include "PitchDetection.h"

#include "DifferenceFunction.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

// Converting an out-of-range double or a NaN to int is undefined, so NaN becomes 0 and the rest is
// clamped to the int range first.
int truncateToInt (double value) noexcept
{
    if (! (value == value))
        return 0;
    if (value >= (double) INT_MAX)
        return INT_MAX;
    if (value <= (double) INT_MIN)
        return INT_MIN;
    return (int) value;
}

// Takes the first dip below 0.15 rather than the deepest, because multiples of the period dip as
// well and would give a note too low. Values 0.20, 0.14, 0.05, 0.09 lead from 0.14 down to 0.05.
// Without such a dip the smallest value counts if it is at most 0.35; otherwise the result is -1.
int pickPeriodLag (const float* dn, int minLag, int maxLag) noexcept
{
    for (int t = minLag; t <= maxLag; ++t)
    {
        if (dn[t] < 0.15f)
        {
            int lag = t;
            while (lag + 1 <= maxLag && dn[lag] > dn[lag + 1])
                ++lag;
            return lag;
        }
    }

    int lag = -1;
    float smallest = 1.0e9f;
    for (int t = minLag; t <= maxLag; ++t)
    {
        if (dn[t] < smallest)
        {
            smallest = dn[t];
            lag = t;
        }
    }
    return smallest > 0.35f ? -1 : lag;
}

bool detectPeriod (const float* x, int windowLength, double sampleRate, int minLag, int maxLag,
                   double& frequency, float& clarity)
{
    // The difference function depends on nothing but the window, so a lag range
    // that cannot succeed is turned away before the expensive part.
    if (maxLag < minLag || minLag < 0 || windowLength <= 0)
        return false;

    std::vector<float> d ((size_t) maxLag + 1);
    computeDifferenceFunction (x, windowLength, maxLag, d.data());

    std::vector<float> normalised ((size_t) maxLag + 1);
    // Keeps lag 0 from being picked, so the period is never taken from it.
    normalised[0] = 1.0f;
    double runningSum = 0.0;
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        runningSum = runningSum + (double) d[(size_t) lag];
        const float weighted = d[(size_t) lag] * (float) lag;
        // Divides by the mean of d over lags 1 to lag: d = 4, 2, 0 gives 1, 0.67, 0. The sum must
        // start at lag 1 even when minLag is larger. An all-zero start gives 1, which is no dip.
        normalised[(size_t) lag] = runningSum > 0.0 ? (float) ((double) weighted / runningSum) : 1.0f;
    }
    const int lag = pickPeriodLag (normalised.data(), minLag, maxLag);
    if (lag < 0)
        return false;
    const auto dn = [&normalised] (int t) { return normalised[(size_t) t]; };

    double period = (double) lag;
    if (lag > 1 && lag < maxLag)
    {
        const double a = dn (lag - 1), b = dn (lag), c = dn (lag + 1);
        const double den = (a - 2.0 * b) + c;
        // The lowest point of a parabola through three values: 0.10, 0.04, 0.06 around lag 100
        // give 100 + 0.04 * 0.5 / 0.08 = 100.25.
        if (den > 0.0)
            period = (double) lag + (a - c) * 0.5 / den;
    }

    frequency = sampleRate / period;
    clarity = 1.0f - dn (lag);
    return true;
}

bool analysePitch (const float* x, int n, double sampleRate, double& rootMidi, float& confidence)
{
    constexpr int numWindows = 16;

    const int windowLength = std::min (n / 3, 4096);
    if (windowLength < 512)
        return false;

    const int minLag = std::max (2, truncateToInt (sampleRate / 2200.0));
    const int maxLag = std::min (windowLength / 2, truncateToInt (sampleRate / 30.0));

    // The last window starts at span and reads up to span + windowLength + maxLag = n, so no lag
    // runs past the samples.
    const int span = n - maxLag - windowLength;
    if (span <= 0)
        return false;

    std::array<int, numWindows> starts {};
    std::array<float, numWindows> rms {};
    float maxRms = 0.0f;
    for (int i = 0; i < numWindows; ++i)
    {
        starts[(size_t) i] = (int) ((double) i * (double) span / 15.0);
        const float* w = x + starts[(size_t) i];
        double energy = 0.0;
        for (int j = 0; j < windowLength; ++j)
        {
            const double s = (double) w[j];
            energy = energy + s * s;
        }
        rms[(size_t) i] = (float) std::sqrt (energy / (double) windowLength);
        if (rms[(size_t) i] > maxRms)
            maxRms = rms[(size_t) i];
    }

    if (maxRms < 1.0e-5f)
        return false;

    const float gate = maxRms * 0.15f;
    std::vector<double> estimates;
    std::vector<float> clarities;
    for (int i = 0; i < numWindows; ++i)
    {
        if (rms[(size_t) i] < gate)
            continue;
        double frequency = 0.0;
        float clarity = 0.0f;
        if (detectPeriod (x + starts[(size_t) i], windowLength, sampleRate, minLag, maxLag, frequency, clarity)
            && frequency > 20.0)
        {
            estimates.push_back (12.0 * std::log2 (frequency / 440.0) + 69.0);
            clarities.push_back (clarity);
        }
    }

    if (estimates.empty())
        return false;

    // Sorts a copy, since estimates[k] and clarities[k] must stay paired below.
    auto sorted = estimates;
    std::sort (sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];

    int inliers = 0;
    float claritySum = 0.0f;
    for (size_t k = 0; k < estimates.size(); ++k)
    {
        if (std::abs (estimates[k] - median) < 0.5)
        {
            ++inliers;
            claritySum = claritySum + clarities[k];
        }
    }

    rootMidi = median;
    const float meanClarity = claritySum / (float) inliers;
    // One sixteenth per agreeing window, so skipped windows lower the confidence too. With a mean
    // clarity of 0.9, four windows give 0.34 and pass, two give 0.17 and fail.
    const float share = (float) inliers * 0.0625f;
    confidence = std::min (meanClarity * share * 1.5f, 1.0f);
    return confidence > 0.2f;
}
