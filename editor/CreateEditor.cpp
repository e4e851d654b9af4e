/*
 * Creates the processor's editor on the heap; the caller takes ownership.
 */
#include "TonvaleEditor.h"

juce::AudioProcessorEditor* TonvaleProcessor::createEditor()
{
    return new TonvaleEditor (*this);
}
