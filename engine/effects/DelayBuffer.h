#pragma once

#include <algorithm>
#include <vector>

// A circular buffer of samples: the reverb's lines, allpasses and pre-delay.
// Storage is set by resize (on the preparing thread); the rest never allocates.
struct DelayBuffer
{
    std::vector<float> buffer;
    int writePos = 0;

    void resize (int length)
    {
        buffer.assign ((size_t) std::max (length, 1), 0.0f);
        writePos = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePos = 0;
    }

    int length() const noexcept { return (int) buffer.size(); }

    void advance() noexcept
    {
        if (++writePos >= length())
            writePos = 0;
    }

    void write (float x) noexcept
    {
        buffer[(size_t) writePos] = x;
        advance();
    }

    // Linear interpolation at position `t` in [0, length]: between the slot at trunc(t)
    // and the next one, both wrapped, so that a position rounded up to the length still
    // reads inside the buffer.
    float readAt (float t) const noexcept
    {
        const int n = length();
        int i0 = (int) t;
        const float frac = t - (float) i0;
        if (i0 >= n)
            i0 -= n;
        int i1 = i0 + 1;
        if (i1 >= n)
            i1 -= n;
        const float a = buffer[(size_t) i0];
        return a + (buffer[(size_t) i1] - a) * frac;
    }

    // The sample `delay` slots behind writePos (0 < delay <= length).
    float readBehind (float delay) const noexcept
    {
        float t = (float) writePos - delay;
        while (t < 0.0f)
            t += (float) length();
        return readAt (t);
    }

    // One allpass step with gain g; the buffer length is the allpass delay.
    float allpass (float x, float g) noexcept
    {
        const float y = buffer[(size_t) writePos] - g * x;
        buffer[(size_t) writePos] = x + g * y;
        advance();
        return y;
    }
};
