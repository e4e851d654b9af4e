#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// A host hands back whatever bytes it stored for us, so a saved state is checked
// before JUCE's XML parser sees it: JUCE's UTF-8 decoder trusts a lead byte's length
// and reads past the end of its text, and its parser recurses once per level.
namespace savedstate
{
// Far beyond any state we write (49 short PARAM elements and one path, under 30 kB
// even with every character of a long path escaped).
inline constexpr int maximumBytes = 256 * 1024;
// Our states nest two levels deep: the root and its PARAM elements.
inline constexpr int maximumDepth = 8;

// The XML of a block written by juce::AudioProcessor::copyXmlToBinary, or null when the
// block is not one, is larger than maximumBytes, its text is not valid UTF-8, holds a
// comment, CDATA, a DOCTYPE or a NUL, nests deeper than maximumDepth or does not parse.
std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes);

// RFC 3629 UTF-8 without NUL: no overlong forms, surrogates or code points above U+10FFFF.
bool isValidUtf8 (const char* text, size_t numBytes) noexcept;

// True when every element of the text lies at most maxDepth levels deep and the tags
// are ones our writer makes (an XML declaration first, elements with quoted attributes).
bool nestsAtMost (const char* text, size_t numBytes, int maxDepth) noexcept;
} // namespace savedstate
