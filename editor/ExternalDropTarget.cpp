// The editor as the target of drags from other programs: each step is passed on to
// the page, which highlights, loads and tells as it does for its own drops.
#include "TonvaleEditor.h"

#include "ExternalDrop.h"
#include "PageEventEmitter.h"

void TonvaleEditor::fileDragEnter (const juce::StringArray&, int, int) { passDropToPage (makeExternalDragPhase ("enter")); }
void TonvaleEditor::fileDragExit (const juce::StringArray&) { passDropToPage (makeExternalDragPhase ("leave")); }
void TonvaleEditor::filesDropped (const juce::StringArray& files, int, int) { passDropToPage (makeExternalDropPayload (files, {})); }

void TonvaleEditor::textDragEnter (const juce::String&, int, int) { passDropToPage (makeExternalDragPhase ("enter")); }
void TonvaleEditor::textDragExit (const juce::String&) { passDropToPage (makeExternalDragPhase ("leave")); }
void TonvaleEditor::textDropped (const juce::String& text, int, int) { passDropToPage (makeExternalDropPayload ({}, text)); }

void TonvaleEditor::emitExternalDrop (const juce::var& payload)
{
    if (browser != nullptr)
        emitToPageIfVisible (*browser, externalDropEventName, payload);
}
