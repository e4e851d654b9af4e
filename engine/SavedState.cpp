/*
 * Checks a saved block in stages before JUCE parses it. readXml tests the size, the magic number
 * and the stored length, then runs isValidUtf8 and nestsAtMost over the text, and only text that
 * passes both reaches the parser. Each scan walks the bytes once with explicit bounds and needs no
 * terminating NUL.
 */
#include "SavedState.h"

#include <cstring>

namespace savedstate
{
namespace
{
// The first int of every block copyXmlToBinary writes.
constexpr juce::uint32 xmlBlockMagic = 0x21324356;

// Returns numBytes when there is no match, which callers test for. A match must fit entirely
// before numBytes, so nothing past the text is read.
size_t find (const char* text, size_t numBytes, size_t from, const char* what) noexcept
{
    const auto length = std::strlen (what);
    for (size_t i = from; i + length <= numBytes; ++i)
        if (std::memcmp (text + i, what, length) == 0)
            return i;
    return numBytes;
}
} // namespace

bool isValidUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;
    while (i < numBytes)
    {
        const unsigned c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t extra;
        juce::uint32 codePoint, smallest;
        // The lead byte gives the sequence length and the smallest code point allowed for it. 0xc0
        // and 0xc1 could only start overlong forms, and anything above 0xf4 would exceed U+10FFFF.
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1, codePoint = c & 0x1f, smallest = 0x80;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2, codePoint = c & 0x0f, smallest = 0x800;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3, codePoint = c & 0x07, smallest = 0x10000;
        else
            return false;
        // Checks that the continuation bytes exist before the loop reads them; i is below
        // numBytes, so the subtraction cannot wrap.
        if (numBytes - i - 1 < extra)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned b = s[i + k];
            if ((b & 0xc0) != 0x80)
                return false;
            // Each continuation byte adds six bits: 0xc3 0xa9 starts as 3 and becomes 3 * 64 + 41
            // = 233, U+00E9.
            codePoint = (codePoint << 6) | (b & 0x3f);
        }
        // Catches what the lead byte alone cannot: 0xe0 0x80 0x80 decodes to 0, below the 0x800
        // that three bytes require.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

bool nestsAtMost (const char* text, size_t numBytes, int maxDepth) noexcept
{
    // Counts every tag that opens an element, so the parser can never be deeper than
    // this count. Quoted attribute values are skipped: a "/>" inside one closes nothing.
    int depth = 0;
    bool anyElement = false;
    size_t i = 0;
    while (i < numBytes)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (i + 1 >= numBytes)
            return false;
        const char next = text[i + 1];
        if (next == '!')
            return false; // comments, CDATA and DOCTYPEs (with their entities) are never ours
        if (next == '?')
        {
            if (anyElement)
                return false;
            const auto end = find (text, numBytes, i + 2, "?>");
            if (end == numBytes)
                return false;
            i = end + 2;
            continue;
        }
        if (next == '/')
        {
            // Only the count matters here; the names of opening and closing tags are not compared.
            if (--depth < 0)
                return false;
            const auto end = find (text, numBytes, i + 2, ">");
            if (end == numBytes)
                return false;
            i = end + 1;
            continue;
        }

        anyElement = true;
        // A self-closing element counts too until its "/>" is reached, so with maxDepth 8 a ninth
        // level is refused even if it is empty.
        if (++depth > maxDepth)
            return false;
        bool closed = false;
        for (i += 1; i < numBytes && ! closed;)
        {
            const char c = text[i];
            if (c == '"' || c == '\'')
            {
                // find needs a NUL-terminated string, and only the same kind of quote ends the
                // value.
                const char quote[2] = { c, 0 };
                const auto end = find (text, numBytes, i + 1, quote);
                if (end == numBytes)
                    return false;
                i = end + 1;
            }
            else if (c == '>')
            {
                closed = true;
                ++i;
            }
            else if (c == '/' && i + 1 < numBytes && text[i + 1] == '>')
            {
                closed = true;
                // Undoes the increment above, as no closing tag will follow: <a><b/></a> counts 1,
                // 2, 1, 0.
                --depth;
                i += 2;
            }
            else if (c == '<')
            {
                return false;
            }
            else
            {
                ++i;
            }
        }
        // The text ended inside a tag.
        if (! closed)
            return false;
    }
    return anyElement;
}

std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes)
{
    // The text starts after an 8-byte header, so a block of 8 bytes or fewer holds none.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maximumBytes)
        return nullptr;
    if (juce::ByteOrder::littleEndianInt (data) != xmlBlockMagic)
        return nullptr;
    // As getXmlFromBinary reads it: the text's length, then the text (and a NUL we skip).
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // A stored length above int's range turns negative in the cast and is refused here as well.
    if (length <= 0)
        return nullptr;
    // The stored length is only a claim: a 108-byte block that claims 500 bytes of text is read
    // for 100.
    const auto numBytes = (size_t) juce::jmin (sizeInBytes - 8, length);
    const auto* text = static_cast<const char*> (data) + 8;
    if (! isValidUtf8 (text, numBytes) || ! nestsAtMost (text, numBytes, maximumDepth))
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (text, (int) numBytes));
}
} // namespace savedstate
