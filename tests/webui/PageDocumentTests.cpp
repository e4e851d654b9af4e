/*
 * Checks the embedded HTML page as plain text, with substring searches and regular expressions,
 * without parsing it into a tree or running its scripts. Each test takes its own copy of the page:
 * whole, lower-cased, or cut off before the first script block. Order rules are checked by
 * comparing byte offsets, so they concern the source text and not the layout on screen. Two tables
 * hold the ids and knob slots the markup must contain, so removing an id or changing a knob in the
 * page means changing its table as well.
 */
#include "PageBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <vector>

namespace
{
std::string lowerCase (std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which UTF-8 bytes above 0x7F become where char is signed.
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return s;
}

// The document up to its first script block: the markup, without the scripts that
// build on it (and name its ids and slots in their own text).
std::string pageMarkup()
{
    const auto page = embeddedPage();
    // Without a "<script>" in the page, find gives npos and substr returns the whole document.
    return page.substr (0, page.find ("<script>"));
}

// A missing needle records a failure but does not stop the test, and npos is returned. As the
// largest size_t, npos on the right of EXPECT_LT lets that comparison pass, so the failure
// recorded here is what reports the gap.
std::size_t positionOf (const std::string& page, const std::string& needle)
{
    const auto at = page.find (needle);
    EXPECT_NE (at, std::string::npos) << needle;
    return at;
}

// Every element id of the page's regions: the script reaches the markup through these.
const char* const regionIds[] = {
    "app", "glow",
    "brand", "eq", "bpmPill", "nameSeg", "gear",
    "menu", "miNames", "miNamesV", "miFold", "miFoldV", "miSize", "miSizeV", "themeName", "themes",
    "miReset", "miDemo", "miWeb", "miAbout",
    "fileName", "openBtn", "demoBtn", "clearBtn", "wrap", "wave", "over", "shadeL", "shadeR",
    "thS", "thSLbl", "thE", "thELbl", "fhIn", "fhOut", "meta", "trimSw", "rangeReset",
    "octSndDown", "octSndTxt", "octSndUp", "conf", "confTxt", "noteBig", "cents", "sub", "meterSvg",
    "rootDown", "rootTxt", "rootUp", "autoBtn",
    "adsrSw", "presets", "savePreset", "envBody", "envWrap", "env", "envGrad", "handles", "envDot",
    "modeSeg", "glSw", "glideBox", "glideSeg", "glideHint",
    "fxPreset", "fxSave", "fxDel", "fxList",
    "pane0", "pingSw", "dlyMod", "dlyTiles", "dlyDots",
    "pane1", "revSize", "revViz",
    "pane2", "satMode", "satName", "satTxt", "satMatch",
    "pane3", "eqWrap", "eqSvg", "eqKey", "eqRead",
    "octDown", "octTxt", "octUp", "piano",
    "saveModal", "saveTitle", "saveNote", "presetName", "saveCancel", "saveOk",
    "aboutModal", "aboutWeb", "aboutClose", "toast",
    "news", "newsDot", "newsCard", "newsTag", "newsTitle", "newsBody", "newsLink", "newsX",
};

struct SlotCase
{
    const char* param;
    bool small;
};

// This list must be complete: the slot test also compares its length with the number of data-k
// attributes in the markup.
const SlotCase knobSlots[] = {
    { "volume", true }, { "fine", true },
    { "attack", false }, { "decay", false }, { "sustain", false }, { "release", false },
    { "glide", false },
    { "revAmt", false }, { "revLo", false }, { "revHi", false },
    { "satDrive", false },
    { "dlyMs", false }, { "dlyFb", false }, { "dlyAmt", false }, { "dlySpread", false },
};
} // namespace

TEST (PageDocument, IsUtf8WithCrLfAtTheEndOfEveryLine)
{
    const auto page = embeddedPage();
    ASSERT_FALSE (page.empty());

    // The UTF-8 check stops at a zero byte, so the search for '\0' below is what makes it cover
    // the whole page.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (page.data(), (int) page.size()));
    EXPECT_EQ (page.find ('\0'), std::string::npos);

    // Both directions are needed: "a\nb" fails at the LF, "a\rb" at the CR, and "a\r\nb" passes
    // both. ASSERT ends the test at the first bad byte instead of reporting every line.
    for (std::size_t i = 0; i < page.size(); ++i)
    {
        if (page[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && page[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (page[i] == '\r')
        {
            ASSERT_TRUE (i + 1 < page.size() && page[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    // The loop alone would accept a last line with no line end.
    EXPECT_EQ (page.substr (page.size() - 2), "\r\n");
}

TEST (PageDocument, DeclaresCharsetLanguageViewportAndTitle)
{
    const auto page = embeddedPage();
    const auto headEnd = positionOf (page, "</head>");

    // rfind with position 0 can match only at the very start, so even a byte order mark before the
    // doctype fails.
    EXPECT_EQ (page.rfind ("<!DOCTYPE html>", 0), 0u);
    EXPECT_LT (positionOf (page, "<html lang=\"en\">"), headEnd);
    EXPECT_LT (positionOf (page, "<meta charset=\"utf-8\">"), headEnd);
    EXPECT_LT (positionOf (page, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"), headEnd);
    // U+00B7 between the product and the maker, as UTF-8.
    EXPECT_LT (positionOf (page, "<title>Tonvale Sampler \xC2\xB7 Kestrand Audio</title>"), headEnd);
    EXPECT_EQ (countOf (page, "<title>"), 1);
}

TEST (PageDocument, HasOneStyleBlockInTheHeadAndTwoScriptBlocksAfterTheNews)
{
    const auto page = lowerCase (embeddedPage());

    // The opening tags are counted without ">" so that tags with attributes count too. The
    // searches below need the bare "<style>" and "<script>".
    EXPECT_EQ (countOf (page, "<style"), 1);
    EXPECT_EQ (countOf (page, "</style>"), 1);
    EXPECT_EQ (countOf (page, "<script"), 2);
    EXPECT_EQ (countOf (page, "</script>"), 2);

    const auto style = positionOf (page, "<style>");
    const auto headEnd = positionOf (page, "</head>");
    const auto app = positionOf (page, "id=\"app\"");
    const auto news = positionOf (page, "id=\"news\"");
    const auto firstScript = positionOf (page, "<script>");
    // Starts one byte further on so as not to find the first block again. If there is no second,
    // npos fails the last comparison.
    const auto secondScript = page.find ("<script>", firstScript + 1);
    const auto bodyEnd = positionOf (page, "</body>");

    EXPECT_LT (style, headEnd);
    EXPECT_LT (headEnd, app);
    EXPECT_LT (app, news);
    EXPECT_LT (news, firstScript);
    EXPECT_LT (firstScript, secondScript);
    EXPECT_LT (secondScript, bodyEnd);
}

TEST (PageDocument, EveryRegionIdStandsExactlyOnceAndNoIdRepeats)
{
    const auto page = pageMarkup();

    std::map<std::string, int> ids;
    // The leading \s keeps out names that merely end in id, such as data-id="x".
    const std::regex idAttribute (R"re(\sid="([^"]*)")re");
    for (auto it = std::sregex_iterator (page.begin(), page.end(), idAttribute); it != std::sregex_iterator(); ++it)
        ++ids[(*it)[1].str()];

    for (const auto& [id, count] : ids)
        EXPECT_EQ (count, 1) << "id \"" << id << "\" repeats";

    // Ids outside the table are allowed as long as they don't repeat.
    for (const auto* id : regionIds)
        EXPECT_EQ (ids.count (id), 1u) << "id \"" << id << "\" is missing";
}

TEST (PageDocument, EveryKnobSlotStandsOnceAndOnlyTheHeaderAndFineKnobsAreSmall)
{
    const auto page = pageMarkup();

    for (const auto& slot : knobSlots)
    {
        SCOPED_TRACE (slot.param);
        // The quotes are part of the needle, so a longer name starting with the same letters is
        // not counted.
        EXPECT_EQ (countOf (page, std::string ("data-k=\"") + slot.param + "\""), 1);

        // An empty div: the knob is built inside it at start-up.
        const std::regex element (std::string (R"re(<div\s[^>]*data-k=")re") + slot.param + R"re("[^>]*>\s*</div>)re");
        std::smatch found;
        ASSERT_TRUE (std::regex_search (page, found, element));

        std::smatch classAttribute;
        // Kept in a named string because classAttribute holds iterators into it.
        const auto tag = found.str();
        ASSERT_TRUE (std::regex_search (tag, classAttribute, std::regex (R"re(class="([^"]*)")re")));
        // The added spaces let the first and last class match as whole words: "knob-slot k-sm"
        // contains " k-sm ", while "k-small" would not.
        const auto classes = " " + classAttribute[1].str() + " ";
        EXPECT_NE (classes.find (" knob-slot "), std::string::npos) << classes;
        EXPECT_EQ (classes.find (" k-sm ") != std::string::npos, slot.small) << classes;
    }
    // With each listed slot found once, an equal total proves there is no unlisted one.
    EXPECT_EQ (countOf (page, "data-k="), (int) std::size (knobSlots));

    for (const auto* handle : { "A", "D", "R", "cA", "cD", "cR" })
        EXPECT_EQ (countOf (page, std::string ("data-h=\"") + handle + "\""), 1) << handle;
}

TEST (PageDocument, RegionsStandInTheirFixedOrder)
{
    const auto page = pageMarkup();

    // Header, menu, the five panels, the keyboard, the overlays, then the news.
    const char* const regionOrder[] = { "id=\"brand\"", "id=\"menu\"", "id=\"fileName\"", "id=\"octSndDown\"",
                                        "id=\"adsrSw\"", "id=\"modeSeg\"", "id=\"fxPreset\"", "id=\"octDown\"",
                                        "id=\"saveModal\"", "id=\"toast\"", "id=\"news\"" };
    // The effect panes in the order of the effects list, which is not their number order.
    const char* const paneOrder[] = { "id=\"pane1\"", "id=\"pane2\"", "id=\"pane3\"", "id=\"pane0\"" };

    // The arrays differ in length, so both are copied into vectors to share one loop. Panes are
    // ordered only among themselves.
    for (const auto& order : { std::vector<const char*> (std::begin (regionOrder), std::end (regionOrder)),
                               std::vector<const char*> (std::begin (paneOrder), std::end (paneOrder)) })
        for (std::size_t i = 1; i < order.size(); ++i)
            EXPECT_LT (positionOf (page, order[i - 1]), positionOf (page, order[i])) << order[i - 1] << " / " << order[i];
}

TEST (PageDocument, LoadsNothingFromOutside)
{
    // Not const, because the exempt names are cut out below. Needles must be lower case to match
    // this copy.
    auto page = lowerCase (embeddedPage());

    // XML namespace names look like addresses but are never fetched; nor is the scheme
    // name that the drop handler compares dropped text with.
    for (const std::string ns : { "http://www.w3.org/2000/svg", "http://www.w3.org/1999/xlink", "'file:'" })
        for (auto at = page.find (ns); at != std::string::npos; at = page.find (ns))
            page.erase (at, ns.size());

    // A bare "//" would also hit script comments, so it is paired with the character before it, as
    // in src="//host".
    const char* const forbidden[] = {
        "\"//", "'//", "(//", "=//", "`//",
        "@import", "<link", "<iframe", "<object", "<embed", "<base",
        "fetch(", "xmlhttprequest", "websocket", "eventsource", "sendbeacon", "import(", "importscripts",
    };
    for (const auto* needle : forbidden)
        EXPECT_EQ (page.find (needle), std::string::npos) << needle;

    std::smatch scheme;
    // The \b lets a word such as "profile:" pass while "file:" fails.
    EXPECT_FALSE (std::regex_search (page, scheme, std::regex (R"re(\b(https?|ftp|wss?|file|blob):)re"))) << scheme.str();

    // Inline images and the like are fine as data addresses; anything else is not.
    const std::regex reference (R"re((\bsrc\s*=|\bhref\s*=|\burl\()\s*["']?([^"')\s>]*))re");
    for (auto it = std::sregex_iterator (page.begin(), page.end(), reference); it != std::sregex_iterator(); ++it)
    {
        // Group 2 is the address without its quote or bracket: url(#a) gives "#a", a reference
        // within the page, which passes. An empty src="" fails.
        const auto target = (*it)[2].str();
        EXPECT_TRUE (target.rfind ("data:", 0) == 0 || target.rfind ("#", 0) == 0) << (*it)[0].str();
    }
}
