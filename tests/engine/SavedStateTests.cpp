// Saved states as a host may hand them back: damaged, foreign or hostile bytes.
#include "TonvaleProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// Reads the value in the parameter's own units, not the host's 0 to 1. JUCE returns null for an id
// it doesn't know and the result is dereferenced at once, so the id has to exist.
float plain (const TonvaleProcessor& p, const juce::String& id) { return p.valueTreeState.getRawParameterValue (id)->load(); }

// Takes a value in the parameter's own units and converts it, because setValueNotifyingHost
// expects 0 to 1. The trip through the normalised range can round the value, so exact checks here
// compare saved texts, not the floats passed in.
void setPlain (TonvaleProcessor& p, const char* id, float value)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Ids come in the processor's parameter order. The cast result is used unchecked, so every
// parameter must be a RangedAudioParameter with an id.
juce::StringArray parameterIds (const TonvaleProcessor& p)
{
    juce::StringArray ids;
    for (auto* parameter : p.getParameters())
        ids.add (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID());
    return ids;
}

// Bytes laid out as copyXmlToBinary lays them out: magic, text length, text, NUL.
juce::MemoryBlock blockOf (const std::string& text)
{
    // MemoryOutputStream writes integers little-endian, so the length's lowest byte is byte 4 of
    // the block. The length leaves out the final NUL: a text of n bytes gives a block of n + 9,
    // and an empty text still gives 9.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Strips the 8 header bytes and the final NUL, the reverse of blockOf. The block must hold at
// least 9 bytes, since the size is unsigned and would wrap below that.
std::string textOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

juce::MemoryBlock saved (TonvaleProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The text of a state of ours with every parameter at its default, except where
// `params` gives a PARAM element's attributes as raw text (an empty text leaves the
// element out); `extra` follows the PARAM elements.
std::string stateText (const std::map<std::string, std::string>& params, const std::string& extra = {},
                       const std::string& root = "PARAMETERS")
{
    // Defaults are read from a new processor instead of being listed here, so a changed default or
    // an added parameter reaches the text by itself.
    const TonvaleProcessor defaults (false);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " samplePath=\"\">";
    for (const auto& id : parameterIds (defaults))
    {
        // The lookup runs from the processor's ids into the map, so a map key that names no
        // parameter is silently dropped. Elements with foreign ids have to go in through `extra`.
        const auto given = params.find (id.toStdString());
        if (given == params.end())
            text += "<PARAM id=\"" + id.toStdString() + "\" value=\"" + juce::String (plain (defaults, id)).toStdString() + "\"/>";
        else if (! given->second.empty())
            text += "<PARAM " + given->second + "/>";
    }
    return text + extra + "</" + root + ">";
}

// A depth of 2 gives <a><a></a></a>. Each level costs seven characters, so 60,000 levels make a
// text of 420,000.
std::string nested (int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// Every parameter finite and inside its range, and the state saved after restoring
// restores to itself, in this instance and in a fresh one.
void expectSaneAndStable (TonvaleProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float v = plain (p, ranged->getParameterID());
        EXPECT_TRUE (std::isfinite (v)) << ranged->getParameterID();
        EXPECT_GE (v, ranged->getNormalisableRange().start) << ranged->getParameterID();
        EXPECT_LE (v, ranged->getNormalisableRange().end) << ranged->getParameterID();
    }

    const auto first = saved (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), (int) first.getSize());
    // A fatal assertion returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_NE (xml, nullptr);
    // The one attribute allowed on the root corresponds to the samplePath that stateText writes
    // there.
    EXPECT_EQ (xml->getNumAttributes(), 1);
    // The count is a literal, so a foreign or doubled element that survives a restore shows up
    // here. It has to follow any change in the number of saved parameters.
    EXPECT_EQ (xml->getNumChildElements(), 49);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getNumAttributes(), 2) << child->toString().toStdString();
    }

    // Both restores start from the same bytes. The fresh instance shows that the result doesn't
    // lean on anything p already held.
    p.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (textOf (saved (p)), textOf (first));
    TonvaleProcessor fresh (false);
    fresh.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (textOf (saved (fresh)), textOf (first));
}
} // namespace

TEST (SavedState, RefusedStatesChangeNothing)
{
    // Each would restore "attack" = 1.9 if it were taken.
    const std::string attack = R"(id="attack" value="1.9")";
    std::string utf8LeadAtEnd = "\x56\x43\x32\x21\x10\x00\x00\x00<PARAMETERS a=\"\xf8";
    utf8LeadAtEnd += '\0';
    // Apart from the first row, the blocks come from blockOf, so a cut text still has a matching
    // length. The <b\0/> string needs its explicit size of 5, or it would end at the NUL. The
    // quoted /> row is nine levels deep, though a scan that took each quoted /> for a closing tag
    // would count six. Clearing bytes 4 and 5 makes the length zero as long as the text is under
    // 65,536 bytes.
    const struct { const char* what; juce::MemoryBlock bytes; } cases[] = {
        // JUCE's decoder took the lead byte's length on trust and read past the text.
        { "25 bytes ending in a UTF-8 lead byte inside a value", juce::MemoryBlock (utf8LeadAtEnd.data(), utf8LeadAtEnd.size()) },
        { "a lead byte without its continuation", blockOf (stateText ({ { "attack", attack } }, "<PARAM id=\"x\" value=\"\xc3(\"/>")) },
        { "a lone continuation byte", blockOf (stateText ({ { "attack", attack + " name=\"\x80\"" } })) },
        { "an encoded surrogate", blockOf (stateText ({ { "attack", attack + " name=\"\xed\xa0\x80\"" } })) },
        { "an overlong slash", blockOf (stateText ({ { "attack", attack + " name=\"\xc0\xaf\"" } })) },
        { "a NUL inside the text", blockOf (stateText ({ { "attack", attack } }, std::string ("<b\0/>", 5))) },
        // Deep states overflowed the parser's stack; 1,000 to 3,000 levels took seconds.
        { "nested 20 levels below the root", blockOf (stateText ({ { "attack", attack } }, nested (20))) },
        { "nested 60,000 levels below the root", blockOf (stateText ({ { "attack", attack } }, nested (60000))) },
        { "a closing tag inside a value does not hide the depth",
          blockOf (stateText ({ { "attack", attack } }, "<a x=\"/>\"><a x=\"/>\"><a x=\"/>\"><a><a><a><a><a><a></a></a></a></a></a></a></a></a></a>")) },
        { "larger than any state of ours", blockOf (stateText ({ { "attack", attack } }, "<PATH p=\"" + std::string (300000, 'a') + "\"/>")) },
        { "a comment", blockOf (stateText ({ { "attack", attack } }, "<!-- a note -->")) },
        { "a document type", blockOf ("<!DOCTYPE PARAMETERS>" + stateText ({ { "attack", attack } })) },
        { "cut inside a PARAM", blockOf (stateText ({ { "attack", attack } }).substr (0, 200)) },
        { "another root element", blockOf (stateText ({ { "attack", attack } }, {}, "SOMETHING")) },
        { "a wrong magic number", [&] { auto b = blockOf (stateText ({ { "attack", attack } })); b[0] = 0; return b; }() },
        { "a length of zero", [&] { auto b = blockOf (stateText ({ { "attack", attack } })); b[4] = 0; b[5] = 0; return b; }() },
        { "the header alone", blockOf ("") },
    };

    // One processor goes through all the cases. Its attack of 0.7 is neither the default nor the
    // 1.9 on offer, so a reset to defaults would show as clearly as a restore. The demo sample is
    // loaded before the reference text is taken, so that there is a sample to lose.
    TonvaleProcessor p (false);
    setPlain (p, "attack", 0.7f);
    setPlain (p, "volume", 0.3f);
    p.loadDemoSample();
    const auto sample = p.engine.copyPendingSample();
    const auto before = textOf (saved (p));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_EQ (textOf (saved (p)), before);
        EXPECT_EQ (p.engine.copyPendingSample(), sample);
        // The demo load comes before the loop, so the counter has to read 1 after every refused
        // state.
        EXPECT_EQ (p.sampleGeneration.load(), 1);
    }
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (textOf (saved (p)), before);
}

TEST (SavedState, OnlyWhatOurFormatHoldsIsRestored)
{
    // These states are accepted as a whole, and only the bad entry falls back. -1e300 is a finite
    // double, though beyond float, so it is clamped to 0.001, while -inf gets the default 0.002.
    // With two PARAMs for adsrOn neither is taken: both say 1, the parameter already stands at 1,
    // and 0 is expected.
    const struct { const char* what; std::map<std::string, std::string> params; std::string extra; const char* id; float expected; } cases[] = {
        { "as saved", { { "attack", R"(id="attack" value="1.25")" } }, {}, "attack", 1.25f },
        { "extra attributes are ignored", { { "attack", R"(id="attack" kind="x" value="1.25")" } }, {}, "attack", 1.25f },
        // Non-finite and unparsable values keep the default (0.002), as a missing one does.
        { "nan", { { "attack", R"(id="attack" value="nan")" } }, {}, "attack", 0.002f },
        { "inf", { { "attack", R"(id="attack" value="inf")" } }, {}, "attack", 0.002f },
        { "-inf", { { "attack", R"(id="attack" value="-inf")" } }, {}, "attack", 0.002f },
        // JUCE's number reader overflowed a signed int on this exponent.
        { "beyond double's range", { { "attack", R"(id="attack" value="1e9999999999")" } }, {}, "attack", 0.002f },
        { "digits beyond double's range", { { "attack", "id=\"attack\" value=\"1" + std::string (400, '0') + "\"" } }, {}, "attack", 0.002f },
        { "not a number", { { "attack", R"(id="attack" value="fast")" } }, {}, "attack", 0.002f },
        { "a number with a tail", { { "attack", R"(id="attack" value="1.5s")" } }, {}, "attack", 0.002f },
        { "empty", { { "attack", R"(id="attack" value="")" } }, {}, "attack", 0.002f },
        { "missing", { { "attack", "" } }, {}, "attack", 0.002f },
        { "no value attribute", { { "attack", R"(id="attack")" } }, {}, "attack", 0.002f },
        { "beyond the range", { { "attack", R"(id="attack" value="7")" } }, {}, "attack", 2.0f },
        { "below the range", { { "attack", R"(id="attack" value="-1e300")" } }, {}, "attack", 0.001f },
        // Restored one value and saved the other.
        { "two values", { { "adsrOn", R"(id="adsrOn" value="0" value="1")" } }, {}, "adsrOn", 0.0f },
        { "two ids", { { "adsrOn", R"(id="adsrOn" id="mono" value="1")" } }, {}, "adsrOn", 0.0f },
        { "two PARAMs for one id", { { "adsrOn", R"(id="adsrOn" value="1")" } }, R"(<PARAM id="adsrOn" value="1"/>)", "adsrOn", 0.0f },
        // Was bound to the parameter whatever its tag.
        { "another tag with a parameter's id", { { "attack", "" } }, R"(<OTHER id="attack" value="1.9"/>)", "attack", 0.002f },
        // Was kept in the tree and saved again.
        { "an unknown id", {}, R"(<PARAM id="gain" value="1"/>)", "volume", 0.8f },
        { "children below a PARAM", { { "attack", R"(id="attack" value="1.25"><PARAM id="volume" value="0.1"/></PARAM)" } }, {}, "volume", 0.8f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each row keeps one case from feeding the next. The three values set
        // below differ from the defaults, so a parameter that was merely left alone can't pass for
        // one that was reset.
        TonvaleProcessor p (false);
        setPlain (p, "attack", 0.7f);
        setPlain (p, "adsrOn", 1.0f);
        setPlain (p, "volume", 0.3f);
        const auto bytes = blockOf (stateText (c.params, c.extra));
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_NEAR (plain (p, c.id), c.expected, 1.0e-6f);
        expectSaneAndStable (p);
    }
}

TEST (SavedState, OurOwnStateRestoresToItself)
{
    TonvaleProcessor a (false);
    // One third has no finite decimal form, so it tests how the number is written to text and read
    // back.
    const float values[] = { 0.013f, 1.0f / 3.0f, 1234.5f };
    setPlain (a, "attack", values[0]);
    setPlain (a, "sustain", values[1]);
    setPlain (a, "fadeIn", values[2]);
    setPlain (a, "satMode", 4.0f);
    const auto state = saved (a);

    // b starts from its defaults, so it can match a's text only through the restored bytes.
    TonvaleProcessor b (false);
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (textOf (saved (b)), textOf (state));
    expectSaneAndStable (b);
}
