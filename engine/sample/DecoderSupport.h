#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>

// What the readers that wrap a C decoder library (MP3, Opus) share.

// A JUCE input stream as a C decoder's read and seek callbacks see it. Positions count
// from base, where the reader found the stream, so the decoder never seeks in front of
// its own data.
struct DecoderStreamSource
{
    juce::InputStream* stream = nullptr;
    juce::int64 base = 0;

    // Moves offset from SEEK_SET (base), SEEK_CUR or SEEK_END; false, staying put, when
    // the target lies before base, the stream's length is unknown, or it will not move.
    bool seek (juce::int64 offset, int whence)
    {
        juce::int64 target = 0;
        switch (whence)
        {
            case SEEK_SET: target = base + offset; break;
            case SEEK_CUR: target = stream->getPosition() + offset; break;
            case SEEK_END:
            {
                const auto total = stream->getTotalLength();
                if (total < 0)
                    return false;
                target = total + offset;
                break;
            }
            default: return false;
        }
        return target >= base && stream->setPosition (target);
    }

    juce::int64 tell() const { return stream->getPosition() - base; }
};

// Silence for count samples from offset in every destination channel that a reader was
// given: what a decoder could not deliver stays silent.
inline void silenceDecodedChannels (int* const* destChannels, int numDestChannels, int offset, int count)
{
    for (int ch = 0; ch < numDestChannels; ++ch)
        if (destChannels[ch] != nullptr)
            juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch] + offset), count);
}
