#pragma once

// The instrument's parameters as plain data, with no JUCE: the processor's layout,
// its per-block raw-value lookups and the editor's "state" keys are all made from
// this one table, so that a parameter is added or changed in one place.

#include <array>
#include <cstddef>
#include <string_view>

enum class ParameterKind { Float, Bool, Choice, Int };

struct ParameterChoices
{
    const char* const* texts = nullptr;
    int count = 0;
};

struct ParameterRow
{
    const char* id;
    const char* name;
    ParameterKind kind;
    // Plain range and default: a switch spans 0..1 with 0 or 1, a choice 0..count-1
    // with its default choice's index, a whole number its own bounds. The skew is a
    // float range's; the others keep 1.
    float lo, hi, skew, def;
    ParameterChoices choices; // a choice's texts, in index order
    // Where the id comes among the "state" event's keys: the page has its own order,
    // apart from the creation order, and receives the keys in it.
    int statePosition;
};

namespace parametertable
{
constexpr ParameterRow floating (const char* id, const char* name, float lo, float hi, float skew, float def,
                                 int statePosition)
{
    return { id, name, ParameterKind::Float, lo, hi, skew, def, {}, statePosition };
}

constexpr ParameterRow toggle (const char* id, const char* name, bool def, int statePosition)
{
    return { id, name, ParameterKind::Bool, 0.0f, 1.0f, 1.0f, def ? 1.0f : 0.0f, {}, statePosition };
}

template <std::size_t count>
constexpr ParameterRow choice (const char* id, const char* name, const char* const (&texts)[count], int def,
                               int statePosition)
{
    return { id, name, ParameterKind::Choice, 0.0f, (float) (count - 1), 1.0f, (float) def, { texts, (int) count },
             statePosition };
}

constexpr ParameterRow whole (const char* id, const char* name, int lo, int hi, int def, int statePosition)
{
    return { id, name, ParameterKind::Int, (float) lo, (float) hi, 1.0f, (float) def, {}, statePosition };
}

// The "dlyDiv" texts; delayDivisionBeats (Parameters.h) holds their lengths in this order.
inline constexpr const char* delayDivisions[] = { "1/16", "1/8", "1/8.", "1/4", "1/8T", "1/4T",
                                                  "1/32", "1/32T", "1/16T", "1/16.", "1/4.", "1/2T",
                                                  "1/2", "1/2.", "1/1", "1/1T", "1/1." };
inline constexpr const char* saturationModes[] = { "Soft", "Tube", "Hard", "Fold", "Bits", "Rate" };

// In creation order, which is also the hosts' order (the VST3 parameter indices, taken
// from the position): rows are only ever appended.
//
//  floating: id             name                     lo       hi        skew   default   state
//  toggle:   id             name                     default                             state
//  choice:   id             name                     texts                     default   state
//  whole:    id             name                     lo       hi               default   state
inline constexpr ParameterRow rows[] = {
    floating ("attack",      "Attack",                0.001f,  2.0f,     0.3f,  0.002f,    0),
    floating ("decay",       "Decay",                 0.005f,  4.0f,     0.3f,  0.35f,     1),
    floating ("sustain",     "Sustain",               0.0f,    1.0f,     1.0f,  0.0f,      2),
    floating ("release",     "Release",               0.005f,  6.0f,     0.3f,  0.22f,     3),
    floating ("curveA",      "Attack Curve",          -1.0f,   1.0f,     1.0f,  0.0f,      4),
    floating ("curveD",      "Decay Curve",           -1.0f,   1.0f,     1.0f,  0.0f,      5),
    floating ("curveR",      "Release Curve",         -1.0f,   1.0f,     1.0f,  0.0f,      6),
    toggle (  "adsrOn",      "Envelope On",           false,                               7),
    toggle (  "mono",        "Mono",                  false,                               8),
    toggle (  "legato",      "Legato",                false,                               9),
    toggle (  "glideOn",     "Portamento On",         false,                              10),
    floating ("glide",       "Glide",                 0.0f,    1.5f,     0.45f, 0.09f,    11),
    floating ("fine",        "Fine Tune",             -100.0f, 100.0f,   1.0f,  0.0f,     12),
    floating ("rootShift",   "Root Shift",            -24.0f,  24.0f,    1.0f,  0.0f,     13),
    toggle (  "autoTrim",    "Auto Trim",             true,                               15),
    floating ("sampleStart", "Sample Start",          0.0f,    1.0f,     1.0f,  0.0f,     26),
    floating ("sampleEnd",   "Sample End",            0.0f,    1.0f,     1.0f,  1.0f,     27),
    floating ("fadeIn",      "Fade In",               0.0f,    5000.0f,  0.4f,  0.0f,     28),
    floating ("fadeOut",     "Fade Out",              0.0f,    5000.0f,  0.4f,  0.0f,     29),
    floating ("volume",      "Output",                0.0f,    1.0f,     1.0f,  0.8f,     14),
    toggle (  "revOn",       "Reverb On",             false,                              16),
    floating ("revRoom",     "Reverb Size",           0.0f,    1.0f,     1.0f,  0.4f,     17),
    floating ("revAmt",      "Reverb Amount",         0.0f,    1.0f,     1.0f,  0.35f,    18),
    toggle (  "dlyOn",       "Delay On",              false,                              19),
    toggle (  "dlySync",     "Delay Sync",            true,                               20),
    choice (  "dlyDiv",      "Delay Division",        delayDivisions,           1,        21),
    floating ("dlyMs",       "Delay Time",            10.0f,   2000.0f,  0.6f,  250.0f,   22),
    toggle (  "dlyPing",     "Ping-Pong",             false,                              23),
    floating ("dlyFb",       "Delay Feedback",        0.0f,    0.9f,     1.0f,  0.35f,    24),
    floating ("dlyAmt",      "Delay Amount",          0.0f,    1.0f,     1.0f,  0.3f,     25),
    floating ("dlySpread",   "Ping-Pong Spread",      0.0f,    1.0f,     1.0f,  1.0f,     30),
    toggle (  "satOn",       "Saturation On",         false,                              33),
    floating ("satDrive",    "Saturation Drive",      0.0f,    1.0f,     1.0f,  0.35f,    34),
    toggle (  "satMatch",    "Saturation Match",      true,                               35),
    choice (  "satMode",     "Saturation Mode",       saturationModes,          0,        36),
    whole (   "fxOrder",     "Effect Order",          0,       23,              12,       37),
    floating ("revLo",       "Reverb Low Cut",        20.0f,   1000.0f,  0.35f, 20.0f,    38),
    floating ("revHi",       "Reverb High Cut",       1000.0f, 20000.0f, 0.35f, 20000.0f, 39),
    toggle (  "fltOn",       "Filter On",             false,                              40),
    floating ("fltHp",       "Filter Low Cut",        20.0f,   2000.0f,  0.3f,  20.0f,    41),
    floating ("fltLp",       "Filter High Cut",       1000.0f, 20000.0f, 0.3f,  20000.0f, 42),
    whole (   "fltHpS",      "Filter Low Cut Slope",  0,       2,               1,        43),
    whole (   "fltLpS",      "Filter High Cut Slope", 0,       2,               1,        44),
    floating ("fltMF",       "Filter Mid Freq",       150.0f,  8000.0f,  0.4f,  1000.0f,  45),
    floating ("fltMG",       "Filter Mid Gain",       -12.0f,  12.0f,    1.0f,  0.0f,     46),
    floating ("fltMQ",       "Filter Mid Width",      0.3f,    4.0f,     0.6f,  0.9f,     47),
    toggle (  "autoTune",    "Auto Tune",             true,                               48),
    toggle (  "foldRoot",    "Root In Octave 4",      true,                               31),
    toggle (  "stdNames",    "Standard Octave Names", false,                              32),
};
} // namespace parametertable

inline constexpr const auto& parameterTable = parametertable::rows;
inline constexpr std::size_t parameterCount = std::size (parametertable::rows);

// The table position of an id, or parameterCount for an id that the table lacks.
constexpr std::size_t parameterIndex (std::string_view id)
{
    for (std::size_t i = 0; i < parameterCount; ++i)
        if (std::string_view (parameterTable[i].id) == id)
            return i;
    return parameterCount;
}

// The ids in the "state" event's order.
constexpr std::array<const char*, parameterCount> parameterIdsInStateOrder()
{
    std::array<const char*, parameterCount> ids {};
    for (const auto& row : parameterTable)
        ids[(std::size_t) row.statePosition] = row.id;
    return ids;
}

namespace parametertable
{
constexpr bool idsAreUnique()
{
    for (std::size_t i = 0; i < parameterCount; ++i)
        if (parameterIndex (rows[i].id) != i)
            return false;
    return true;
}

constexpr bool eachStatePositionTakenOnce()
{
    std::array<bool, parameterCount> taken {};
    for (const auto& row : rows)
    {
        const auto at = (std::size_t) row.statePosition;
        if (row.statePosition < 0 || at >= parameterCount || taken[at])
            return false;
        taken[at] = true;
    }
    return true;
}

static_assert (parameterCount == 49);
static_assert (idsAreUnique(), "two parameters share an id");
static_assert (eachStatePositionTakenOnce(), "each state position belongs to exactly one parameter");
} // namespace parametertable
