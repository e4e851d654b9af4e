#include "SampleFormats.h"

#include "CheckedPcmFormats.h"
#include "Mp3AudioFormat.h"
#include "OpusAudioFormat.h"

void registerSampleFormats (juce::AudioFormatManager& manager)
{
    // The same list and order as registerBasicFormats on this platform, with WAV and
    // AIFF checking their chunk lengths first, our libmpg123 reader in place of JUCE's
    // MP3 reader, then Opus.
    manager.registerFormat (new CheckedWavAudioFormat(), true);
    manager.registerFormat (new CheckedAiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    manager.registerFormat (new Mp3AudioFormat(), false);
    manager.registerFormat (new OpusAudioFormat(), false);
}
