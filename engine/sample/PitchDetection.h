#pragma once

// Root-pitch estimate of a stretch of mono audio: sixteen evenly spaced windows,
// a YIN-style period per loud window, the median note of the estimates and a
// confidence from how many windows agree with it and how clear their periods were.
// Writes rootMidi and confidence whenever some window produced an estimate, and
// returns true only when the confidence exceeds 0.2.
bool analysePitch (const float* samples, int numSamples, double sampleRate, double& rootMidi, float& confidence);

// Period of one window of windowLength samples; reads samples[0 .. windowLength - 1 + maxLag].
// On success writes the fundamental in Hz and a clarity from 0 to 1; on failure writes nothing.
bool detectPeriod (const float* samples, int windowLength, double sampleRate, int minLag, int maxLag,
                   double& frequency, float& clarity);

// The lag chosen from a cumulative-mean-normalised difference dn[0 .. maxLag]: the
// first lag from minLag on below 0.15, followed down to the bottom of its dip, or
// else the smallest value in [minLag, maxLag] if it is at most 0.35; -1 for none.
int pickPeriodLag (const float* normalisedDifference, int minLag, int maxLag) noexcept;

// floor-toward-zero of a double as an int, saturating where the value does not fit
// (and 0 for NaN), so that absurd sample rates cannot overflow a conversion.
int truncateToInt (double value) noexcept;
