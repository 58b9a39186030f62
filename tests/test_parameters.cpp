#include "PluginProcessor.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct Parameters : public ::testing::Test
    {
        QuorvaneAudioProcessor processor;

        juce::RangedAudioParameter& param (const juce::String& id)
        {
            auto* p = processor.get_parameters().getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        juce::String text_of (const juce::String& id, float value)
        {
            auto& p = param (id);
            return p.getText (p.convertTo0to1 (value), 1024);
        }

        float reading_of (const juce::String& id, const juce::String& text)
        {
            auto& p = param (id);
            return p.convertFrom0to1 (p.getValueForText (text));
        }
    };
}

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
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), r.def) << r.id;
    }

    // The centre of each level range sits halfway along the control.
    EXPECT_NEAR (param ("minDb").convertFrom0to1 (0.5f), -192.0f, 1e-3f);
    EXPECT_NEAR (param ("maxDb").convertFrom0to1 (0.5f), -12.0f, 1e-3f);
    EXPECT_NEAR (param ("minDb").getNormalisableRange().skew, 0.888975f, 1e-5f);
    EXPECT_NEAR (param ("maxDb").getNormalisableRange().skew, 2.838476f, 1e-5f);
}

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

TEST (DecibelTexts, AtOrBelowTheMinimumLessOneReadsMinusInfinity)
{
    EXPECT_EQ (parameter_texts::decibel_text (-381.0f, -380.0f), "-INF dB");
    EXPECT_EQ (parameter_texts::decibel_text (-380.5f, -380.0f), "-380.50 dB");
    EXPECT_EQ (parameter_texts::decibel_reading ("-INF dB", -200.0f), -201.0f);
    EXPECT_EQ (parameter_texts::integer_reading ("  -12abc"), -12);
    EXPECT_EQ (parameter_texts::integer_reading ("+7"), 7);
    EXPECT_EQ (parameter_texts::integer_reading ("x7"), 0);
}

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
