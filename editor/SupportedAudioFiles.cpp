/*
 * Judges the name alone, not the file's contents, so an empty name gives false.
 */
#include "SupportedAudioFiles.h"

bool isSupportedAudioFileName (const juce::String& fileName)
{
    for (const char* ending : { ".wav", ".aif", ".aiff", ".mp3", ".flac", ".ogg", ".m4a" })
        if (fileName.endsWithIgnoreCase (ending))
            return true;
    return false;
}
