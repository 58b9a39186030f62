#pragma once

#include "FuzzSupport.h"

#include "Parameters.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

/* What the state fuzz programs know of the parameters, on their own: each
   one's range and step, a value away from its default for every one, which
   parameters a document gives a value to, and whether a value is one that a
   parameter and what the editor and the processor make of it can hold. */
namespace quorvane_fuzz::state
{
struct Parameter
{
    const char* id;
    double start, end, step;
    const char* away; // none of them the default; the slot is 5
};

inline const std::vector<Parameter>& parameters()
{
    static const std::vector<Parameter> all {
        { "blockSize", 11, 14, 1, "13" }, { "refresh", 40, 200, 0, "168" }, { "average", 1, 8, 1, "6" },
        { "minDb", -380, 30, 0, "-150.25" }, { "maxDb", -200, 40, 0, "21.86" }, { "c0", 0, 1, 1, "0" },
        { "c1", 0, 1, 1, "1" }, { "graph", 0, 1, 1, "0" }, { "range", 0, 1, 1, "0" }, { "channel", 0, 1, 1, "1" },
        { "peaks", 0, 1, 1, "1" }, { "logBase", 0, 1, 1, "0" }, { "spectro", 0, 1, 1, "1" },
        { "instanceId", -1, 7, 1, "5" },
    };
    return all;
}

inline const Parameter* find (const juce::String& id)
{
    for (const auto& p : parameters())
        if (id == p.id)
            return &p;
    return nullptr;
}

/** A document that gives every parameter its value away from the default. */
inline juce::String away_document()
{
    juce::String children;
    for (const auto& p : parameters())
        children << "<PARAM id=\"" << p.id << "\" value=\"" << p.away << "\"/>";
    return "<QuorvaneState>" + children + "</QuorvaneState>";
}

/** Whether a stored value gives a number: after blanks, an optional sign and
    then a digit, a point and a digit, or "inf" in any case. Anything else,
    "nan" and an empty value among them, gives none. */
inline bool reads_as_number (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '+' || *p == '-')
        ++p;
    if (p.isDigit())
        return true;
    if (*p == '.')
        return (p + 1).isDigit();
    const auto is = [] (juce::juce_wchar c, char lower) { return c == (juce::juce_wchar) lower || c == (juce::juce_wchar) (lower - 'a' + 'A'); };
    return is (p[0], 'i') && is (p[1], 'n') && is (p[2], 'f');
}

/** The parameters to which a text, read as the processor reads a state,
    gives a value: the direct children of its outer element that carry a
    parameter's "id" and a "value" that reads as a number; of several with
    one ID, the last decides. None when the text is no document. */
inline std::optional<std::set<juce::String>> named_ids (const void* data, size_t size)
{
    const auto text = juce::MemoryInputStream (data, size, false).readEntireStreamAsString();
    const auto xml = juce::XmlDocument (text).getDocumentElement();
    if (xml == nullptr)
        return std::nullopt;

    std::map<juce::String, bool> last;
    for (auto* child : xml->getChildIterator())
        if (const auto id = child->getStringAttribute ("id"); find (id) != nullptr)
            last[id] = child->hasAttribute ("value") && reads_as_number (child->getStringAttribute ("value"));

    std::set<juce::String> named;
    for (const auto& [id, gives] : last)
        if (gives)
            named.insert (id);
    return named;
}

/** Why a parameter's value is none it can hold, or null: finite, within its
    range, on its step, and turned by the editor and the processor into a
    transform length and a slot that the value means. */
inline const char* fault_of (const Parameter& p, double value)
{
    if (! std::isfinite (value))
        return "a parameter holds a value that is no finite number";
    if (value < p.start || value > p.end)
        return "a parameter holds a value outside its range";
    if (p.step > 0 && value != std::round (value))
        return "a parameter of whole steps holds a value between them";
    if (juce::String (p.id) == "blockSize" && parameter_values::fft_length (value) != ((std::size_t) 1 << (int) value))
        return "the transform length is not the one the block size means";
    if (juce::String (p.id) == "instanceId" && parameter_values::slot (value) != (int) value)
        return "the slot is not the one the parameter means";
    return nullptr;
}

/** Why a saved document is no whole state, or null: every parameter given,
    and every child that carries a parameter's ID with a value that reads as
    a finite number in its range (a document that gave one twice keeps both;
    the last is the parameter's). The text may be one that was loaded,
    between two steps of a stepped parameter: it loads as the step the
    parameter took. The values go into `values`, the last of each ID. */
inline const char* fault_of_saved (const juce::String& document, std::map<juce::String, float>* values = nullptr)
{
    const auto xml = juce::XmlDocument (document).getDocumentElement();
    if (xml == nullptr)
        return "a saved state is no document";

    std::map<juce::String, int> count;
    for (auto* child : xml->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        const auto* p = find (id);
        if (p == nullptr)
            continue;
        ++count[id];
        const auto text = child->getStringAttribute ("value");
        const auto value = text.getDoubleValue();
        if (! child->hasAttribute ("value") || ! reads_as_number (text) || ! std::isfinite (value))
            return "a saved state gives a parameter a value that is no finite number";
        if (value < p->start || value > p->end)
            return "a saved state gives a parameter a value outside its range";
        if (values != nullptr)
            (*values)[id] = (float) value;
    }

    for (const auto& p : parameters())
        if (count[p.id] == 0)
            return "a saved state leaves a parameter out";
    return nullptr;
}
} // namespace quorvane_fuzz::state
