/*
 * Tests of the processor's parameters as a host sees them: their order, names, labels, ranges,
 * defaults and skews, the texts shown for values and the values read back from typed texts, and
 * how NaN inputs are handled, whether they arrive as normalised values, as texts or as stored
 * values. The fixture builds a processor and looks parameters up by ID. Its helpers go through the
 * 0 to 1 normalised value, as a host does. The free helpers in parameter_texts and
 * parameter_values are also called directly, to pin down their clamping, rounding and parsing
 * rules.
 */
#include "PluginProcessor.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    // gtest builds a new fixture object for each TEST_F, so every test starts from a processor
    // holding its defaults.
    struct Parameters : public ::testing::Test
    {
        QuorvaneAudioProcessor processor;

        // Finds a parameter by its ID; an unknown ID is recorded as a failure that names the ID.
        juce::RangedAudioParameter& param (const juce::String& id)
        {
            auto* p = processor.get_parameters().getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        // getText takes a normalised value, so the plain value is converted first; for example,
        // blockSize 12 becomes (12 − 11) / 3 ≈ 0.333, which shows as "4096".
        juce::String text_of (const juce::String& id, float value)
        {
            auto& p = param (id);
            return p.getText (p.convertTo0to1 (value), 1024);
        }

        // The inverse path: getValueForText gives a normalised value, and convertFrom0to1 maps it
        // back into the plain range, so the tables can list values in plain units.
        float reading_of (const juce::String& id, const juce::String& text)
        {
            auto& p = param (id);
            return p.convertFrom0to1 (p.getValueForText (text));
        }
    };
}

// Hosts address parameters by index, so each entry is checked at its position, and the count is
// asserted first so expected[i] is never read past its end.
TEST_F (Parameters, HostsSeeTheParametersInOrderWithTheirNamesAndLabels)
{
    struct Expected { const char* id; const char* name; const char* label; };
    const Expected expected[] = {
        { "blockSize", "block size", "" }, { "refresh", "refresh", " ms" }, { "average", "average", "" },
        { "minDb", "minDb", " dB" }, { "maxDb", "maxDb", " dB" }, { "c0", "c0", "" }, { "c1", "c1", "" },
        { "graph", "graph", "" }, { "range", "range", "" }, { "channel", "channel", "" }, { "peaks", "peaks", "" },
        { "logBase", "logBase", "" }, { "spectro", "spectro", "" }, { "instanceId", "instance Id", "" },
    };

    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), (int) std::size (expected));

    for (int i = 0; i < params.size(); ++i)
    {
        // Every parameter must be ranged; the ASSERT stops the test before a null pointer would be
        // used.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getLabel(), expected[i].label) << expected[i].id;
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
    }
}

TEST_F (Parameters, RangesDefaultsAndSkews)
{
    struct Range { const char* id; float start, end, interval, def; };
    const Range ranges[] = {
        { "blockSize", 11, 14, 1, 11 }, { "refresh", 40, 200, 0, 40 }, { "average", 1, 8, 1, 1 },
        { "minDb", -380, 30, 0, -192 }, { "maxDb", -200, 40, 0, -12 }, { "c0", 0, 1, 1, 1 }, { "c1", 0, 1, 1, 0 },
        { "graph", 0, 1, 1, 1 }, { "range", 0, 1, 1, 1 }, { "channel", 0, 1, 1, 0 }, { "spectro", 0, 1, 1, 0 },
        { "instanceId", -1, 7, 1, -1 },
    };

    for (const auto& r : ranges)
    {
        auto& p = param (r.id);
        const auto& range = p.getNormalisableRange();
        EXPECT_EQ (range.start, r.start) << r.id;
        EXPECT_EQ (range.end, r.end) << r.id;
        EXPECT_EQ (range.interval, r.interval) << r.id;
        // The default is stored normalised, and the round trip back to plain units may be off by a
        // few ULPs, which EXPECT_FLOAT_EQ tolerates.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), r.def) << r.id;
    }

    // The centre of each level range sits halfway along the control.
    EXPECT_NEAR (param ("minDb").convertFrom0to1 (0.5f), -192.0f, 1e-3f);
    EXPECT_NEAR (param ("maxDb").convertFrom0to1 (0.5f), -12.0f, 1e-3f);
    // The skew s satisfies 0.5^(1/s) = (centre − start) / (end − start); for minDb, 188 / 410 ≈
    // 0.4585 gives s ≈ 0.889, and for maxDb, 188 / 240 ≈ 0.7833 gives s ≈ 2.838.
    EXPECT_NEAR (param ("minDb").getNormalisableRange().skew, 0.888975f, 1e-5f);
    EXPECT_NEAR (param ("maxDb").getNormalisableRange().skew, 2.838476f, 1e-5f);
}

// blockSize shows 2 to the power of its value, so 11 shows as 2048. refresh 100.7 shows as "100
// ms", so its fraction is dropped rather than rounded. Decibels always carry a sign and two
// decimals.
TEST_F (Parameters, ValuesShowAsTheirTexts)
{
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { "blockSize", 11, "2048" }, { "blockSize", 12, "4096" }, { "blockSize", 14, "16384" },
        { "refresh", 100.7f, "100 ms" }, { "refresh", 40, "40 ms" },
        { "average", 8, "8" },
        { "maxDb", 0, "+0.00 dB" }, { "maxDb", -12, "-12.00 dB" }, { "maxDb", 40, "+40.00 dB" }, { "maxDb", 3.5f, "+3.50 dB" },
        { "minDb", -380, "-380.00 dB" }, { "minDb", -192, "-192.00 dB" },
        { "c0", 1, "on" }, { "c0", 0, "off" },
        { "graph", 1, "line" }, { "graph", 0, "fill" },
        { "range", 1, "auto" }, { "range", 0, "manual" },
        { "channel", 0, "Stereo" }, { "channel", 1, "M/S" },
        { "spectro", 0, "gram" }, { "spectro", 1, "graph" },
        { "peaks", 0, "Off" }, { "peaks", 1, "On" },
        { "logBase", 0, "2" }, { "logBase", 1, "10" },
        { "instanceId", -1, "-1" }, { "instanceId", 3, "3" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (text_of (c.id, c.value), c.text) << c.id << " " << c.value;
}

// Text matching is case-sensitive. "On", "Line" and "stereo" match no choice and read as the
// values listed here. A block size between two steps, such as "3000", reads as one of them. "-INF
// dB" reads as the start of the range.
TEST_F (Parameters, TypedTextsReadAsValues)
{
    struct Case { const char* id; const char* text; float value; };
    const Case cases[] = {
        { "blockSize", "4096", 12 }, { "blockSize", "3000", 12 }, { "blockSize", "0", 11 }, { "blockSize", "-8", 11 },
        { "blockSize", "16384", 14 }, { "blockSize", "  8192 points", 13 },
        { "refresh", "100 ms", 100 }, { "refresh", "no number", 40 },
        { "average", "5", 5 },
        { "minDb", "-12.5 dB", -12.5f }, { "maxDb", "+3 dB", 3 }, { "maxDb", "-6", -6 }, { "maxDb", "-6  dB", -6 },
        { "minDb", "-INF dB", -380 }, { "maxDb", "-INF dB", -200 },
        { "c0", "on", 1 }, { "c0", "On", 0 },
        { "graph", "line", 1 }, { "graph", "Line", 0 },
        { "range", "auto", 1 }, { "range", "manual", 0 },
        { "channel", "Stereo", 0 }, { "channel", "stereo", 1 }, { "channel", "M/S", 1 },
        { "spectro", "gram", 0 }, { "spectro", "graph", 1 },
        { "instanceId", "3", 3 }, { "instanceId", "-1", -1 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (reading_of (c.id, c.text), c.value, 1e-4f) << c.id << " '" << c.text << "'";
}

// getValue returns the normalised value, which is exactly what getText expects.
TEST_F (Parameters, AFreshProcessorShowsItsDefaults)
{
    struct Case { const char* id; const char* text; };
    const Case cases[] = {
        { "c0", "on" }, { "c1", "off" }, { "graph", "line" }, { "range", "auto" }, { "channel", "Stereo" },
        { "peaks", "Off" }, { "logBase", "10" }, { "spectro", "gram" }, { "instanceId", "-1" },
        { "blockSize", "2048" }, { "refresh", "40 ms" }, { "average", "1" }, { "minDb", "-192.00 dB" }, { "maxDb", "-12.00 dB" },
    };

    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        EXPECT_EQ (p.getText (p.getValue(), 1024), c.text) << c.id;
    }
}

// "-INF dB" is shown only at or below the minimum less one, so −380.5 against −380 still prints as
// a number. Reading "-INF dB" gives that minimum less one. integer_reading skips leading spaces,
// accepts a sign and stops at the first non-digit; text that does not start with a number reads as
// 0.
TEST (DecibelTexts, AtOrBelowTheMinimumLessOneReadsMinusInfinity)
{
    EXPECT_EQ (parameter_texts::decibel_text (-381.0f, -380.0f), "-INF dB");
    EXPECT_EQ (parameter_texts::decibel_text (-380.5f, -380.0f), "-380.50 dB");
    EXPECT_EQ (parameter_texts::decibel_reading ("-INF dB", -200.0f), -201.0f);
    EXPECT_EQ (parameter_texts::integer_reading ("  -12abc"), -12);
    EXPECT_EQ (parameter_texts::integer_reading ("+7"), 7);
    EXPECT_EQ (parameter_texts::integer_reading ("x7"), 0);
}

// Every NaN spelling reads as 0 dB, and every parameter turns it into a finite normalised value
// within 0 to 1.
TEST_F (Parameters, ATextThatReadsAsNotANumberGivesAValueInTheRange)
{
    for (const char* text : { "nan", "NaN dB", "-nan", "nAnA", "+nan dB" })
    {
        EXPECT_EQ (parameter_texts::decibel_reading (text, -380.0f), 0.0f) << text;

        for (auto* p : processor.getParameters())
        {
            const auto value = p->getValueForText (text);
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << p->getName (100) << ": " << text;
        }
    }
}

namespace
{
    /** Values that are not numbers: quiet NaNs of both signs, and NaNs whose
        payload lies low in the fraction, as a host's double NaN keeps it. */
    std::vector<float> not_numbers()
    {
        std::vector<float> values { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() };
        for (std::uint32_t bits : { 0x7fc00007u, 0xffc00001u, 0x7f800001u })
        {
            float value = 0;
            std::memcpy (&value, &bits, sizeof value);
            values.push_back (value);
        }
        return values;
    }

    // Counts value-change notifications; gesture notifications are ignored.
    struct ChangeCounter : juce::AudioProcessorParameter::Listener
    {
        int changes = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
    };
}

// Each parameter is first moved to the side away from its default (0.75 or 0.25), so a NaN that
// reset it to the default would be noticed. The listener is added only after this move, so the
// move itself is not counted.
TEST_F (Parameters, ANormalisedValueThatIsNotANumberLeavesEveryParameterAsItWas)
{
    for (auto* p : processor.getParameters())
    {
        const auto name = p->getName (100);

        // Away from the default: a reset to it must show.
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.75f : 0.25f);
        const auto before = p->getValue();
        const auto text = p->getText (before, 1024);
        ASSERT_NE (before, p->getDefaultValue()) << name;

        ChangeCounter counter;
        p->addListener (&counter);

        for (auto value : not_numbers())
        {
            // Both the silent setter and the notifying setter are checked, since a host may call
            // either of them.
            p->setValue (value);
            EXPECT_EQ (p->getValue(), before) << name << ": setValue";
            p->setValueNotifyingHost (value);
            EXPECT_EQ (p->getValue(), before) << name << ": setValueNotifyingHost";

            // Asked for the text of such a value, a host is shown the current one.
            EXPECT_EQ (p->getText (value, 1024), text) << name;
        }

        // Nobody is told of a change that did not happen.
        EXPECT_EQ (counter.changes, 0) << name;
        // The counter is removed before it goes out of scope, so the parameter keeps no pointer to
        // a destroyed listener.
        p->removeListener (&counter);
    }
}

// fft_length rounds the block size to the nearest whole step within 11 to 14, so 12.4 gives 4096
// and 12.6 gives 8192. NaN of either sign gives the smallest length. slot truncates toward zero
// (3.9 gives 3, −0.5 gives 0), clamps to −1 to 7, and maps NaN to −1.
TEST (ParameterValues, TheTransformLengthAndTheSlotTakeAnyValue)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Length { double block_size; std::size_t length; };
    const Length lengths[] = {
        { 11, 2048 }, { 12, 4096 }, { 13, 8192 }, { 14, 16384 }, { 12.4, 4096 }, { 12.6, 8192 },
        { 0, 2048 }, { -1e30, 2048 }, { 1e30, 16384 }, { inf, 16384 }, { -inf, 2048 }, { nan, 2048 }, { -nan, 2048 },
    };
    for (const auto& c : lengths)
        EXPECT_EQ (parameter_values::fft_length (c.block_size), c.length) << c.block_size;

    struct Slot { double value; int slot; };
    const Slot slots[] = {
        { -1, -1 }, { 0, 0 }, { 3, 3 }, { 3.9, 3 }, { 7, 7 }, { -0.5, 0 }, { -2, -1 }, { 8, 7 },
        { 1e30, 7 }, { -1e30, -1 }, { inf, 7 }, { -inf, -1 }, { nan, -1 },
    };
    for (const auto& c : slots)
        EXPECT_EQ (parameter_values::slot (c.value), c.slot) << c.value;
}

// A stored text counts as a number only when it begins with one, optionally after whitespace and a
// sign. Spellings of infinity are accepted and NaN spellings are not. "0x1p999" reads only its
// leading 0. Exponents that overflow give ±inf and those that underflow give 0.
TEST (StoredValues, ATextReadsAsANumberOnlyWhenItBeginsWithOne)
{
    const auto inf = std::numeric_limits<double>::infinity();

    for (const char* text : { "nan", "-nan", "NaN", "NAN", "+nan", " nan", "nan(0x1)", "", " ", "\t\r\n", "abc", "-", "+", ".",
                              "-.", "e5", "x1", "in", "base64:AAAA", "--1", "+-1" })
        EXPECT_FALSE (parameter_texts::stored_number (juce::var (text)).has_value()) << "'" << text << "'";

    struct Case { const char* text; double value; };
    const Case numbers[] = {
        { "3.5", 3.5 }, { " 3.5", 3.5 }, { "-12abc", -12 }, { "0x1p999", 0 }, { ".5", 0.5 }, { "-0", 0 }, { "1e-999", 0 },
        { "inf", inf }, { "-inf", -inf }, { "Infinity", inf }, { "1e999", inf }, { "-1e999", -inf }, { "1e39", 1e39 },
    };
    for (const auto& c : numbers)
    {
        const auto number = parameter_texts::stored_number (juce::var (c.text));
        ASSERT_TRUE (number.has_value()) << c.text;
        EXPECT_EQ (*number, c.value) << c.text;
    }

    // The values a tree holds as they are, rather than as text.
    EXPECT_FALSE (parameter_texts::stored_number (juce::var()).has_value());
    // Values held as they are, rather than as text: void, a NaN double and a binary block give no
    // number, while integers and doubles come back as doubles.
    EXPECT_FALSE (parameter_texts::stored_number (juce::var (std::numeric_limits<double>::quiet_NaN())).has_value());
    EXPECT_FALSE (parameter_texts::stored_number (juce::var (juce::MemoryBlock (4))).has_value());
    EXPECT_EQ (parameter_texts::stored_number (juce::var (2.5)), 2.5);
    EXPECT_EQ (parameter_texts::stored_number (juce::var (3)), 3.0);
}
