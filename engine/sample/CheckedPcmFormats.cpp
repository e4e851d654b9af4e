/*
 * Checks the chunk headers of a WAV or AIFF stream first, and lets JUCE's own format open it only
 * if they fit.
 */
#include "CheckedPcmFormats.h"

#include "ChunkLengths.h"

namespace
{
// Keeps JUCE's ownership rule for a failed open: the stream is deleted only when the caller asked
// for that, otherwise the caller still owns it.
juce::AudioFormatReader* refuse (juce::InputStream* stream, bool deleteStream)
{
    if (deleteStream)
        delete stream;
    return nullptr;
}
} // namespace

juce::AudioFormatReader* CheckedWavAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream != nullptr && ! wavChunksFitStream (*sourceStream))
        return refuse (sourceStream, deleteStreamIfOpeningFails);
    return juce::WavAudioFormat::createReaderFor (sourceStream, deleteStreamIfOpeningFails);
}

juce::AudioFormatReader* CheckedAiffAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream != nullptr && ! aiffChunksFitStream (*sourceStream))
        return refuse (sourceStream, deleteStreamIfOpeningFails);
    return juce::AiffAudioFormat::createReaderFor (sourceStream, deleteStreamIfOpeningFails);
}
