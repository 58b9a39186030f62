/*
 * Turns parameter values into the texts that hosts show and back again, and clamps raw or stored
 * values into results the editor and processor can use. decibel_text and decibel_reading share one
 * threshold, one below the minimum, and both map it to "-INF", so "-INF dB" reads back as that
 * threshold. The add_ functions wrap the value tree's parameter type and adapt the one-argument
 * text function to the framework's two-argument form.
 */
#include "Parameters.h"

#include <cmath>

namespace parameter_texts
{
juce::String decibel_text (float value, float minimum)
{
    // The -INF threshold: for a minimum of -192, values at or below -193 show as "-INF dB", while
    // -192 shows as "-192.00 dB".
    const float m = minimum - 1.0f;

    juce::String number;
    if (value <= m)
        number = "-INF";
    else
        number = (value >= 0.0f ? "+" : "") + juce::String (value, 2);

    return number + " dB";
}

float number_reading (const juce::String& text)
{
    // getDoubleValue takes the leading number; a nan survives the float cast, so it is replaced by
    // 0 here.
    const auto value = (float) text.getDoubleValue();
    return std::isnan (value) ? 0.0f : value;
}

float decibel_reading (const juce::String& text, float minimum)
{
    const float m = minimum - 1.0f;

    juce::StringArray pieces;
    // Split on spaces: "-12.5 dB" gives two pieces, while a form such as "-12.5dB" falls through
    // to reading the whole text, which still takes the leading number.
    pieces.addTokens (text, " ", "");

    if (pieces.size() == 2 && pieces[1] == "dB")
    {
        // Returns the threshold, which decibel_text shows as "-INF dB" again, so the text reads
        // back the same.
        if (pieces[0] == "-INF")
            return m;

        return number_reading (pieces[0]);
    }

    return number_reading (text);
}

int integer_reading (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (*p == ' ')
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    juce::int64 value = 0;
    while (p.isDigit())
    {
        value = value * 10 + (juce::int64) (*p - '0');
        // Clamped after every digit so the 64-bit total never overflows: "99999999999" stops at
        // 2147483647, and with a minus sign it becomes -2147483647; the first non-digit ends the
        // reading, so "12abc" gives 12.
        value = std::min<juce::int64> (value, std::numeric_limits<int>::max());
        ++p;
    }

    return (int) (negative ? -value : value);
}

juce::String block_size_text (float value)
{
    // The value is the exponent: 11 gives "2048" and 14 gives "16384".
    return juce::String ((int) std::pow (2.0, (double) value));
}

float block_size_reading (const juce::String& text)
{
    const auto n = integer_reading (text);

    // No power of two gives zero or less; the range turns this into its minimum.
    if (n <= 0)
        return -std::numeric_limits<float>::infinity();

    // "4096" reads as 12; a length that is not a power of two gives a fractional exponent, for
    // example 3000 gives about 11.55.
    return (float) std::log2 ((double) n);
}

std::optional<double> stored_number (const juce::var& value)
{
    // Booleans count as numbers too (true reads as 1); a double is checked for nan because the
    // cast lets it through.
    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
    {
        const auto number = (double) value;
        return std::isnan (number) ? std::nullopt : std::optional<double> (number);
    }

    // Nothing, binary data, arrays and objects are no numbers.
    if (! value.isString())
        return std::nullopt;

    // The framework's own reading, which gives 0 for a text without a number
    // and leaves the text where it was; whether it moved tells them apart.
    const auto text = value.toString();
    // Blanks are skipped before start is taken, so a text of blanks alone leaves end at start and
    // is refused: "  " gives none, while " 12" gives 12.
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto end = start;
    const auto number = juce::CharacterFunctions::readDoubleValue (end);

    if (end == start || std::isnan (number))
        return std::nullopt;

    return number;
}
} // namespace parameter_texts

namespace parameter_values
{
std::size_t fft_length (double block_size)
{
    // Rounds to the nearest exponent, then clamps: 12.4 gives 12 and 4096, 20 gives 14 and 16384,
    // and -3 gives 11 and 2048.
    const auto exponent = std::isnan (block_size) ? 11.0 : juce::jlimit (11.0, 14.0, std::round (block_size));
    return (std::size_t) 1 << (int) exponent;
}

int slot (double instance_id)
{
    if (std::isnan (instance_id))
        return -1;

    // Clamps first, then the cast truncates toward zero: 3.9 gives 3, -0.5 gives 0 and 9 gives 7.
    return (int) juce::jlimit (-1.0, 7.0, instance_id);
}
} // namespace parameter_values

juce::RangedAudioParameter* add_float_parameter (juce::AudioProcessorValueTreeState& parameters,
                                                 const juce::String& id,
                                                 const juce::String& name,
                                                 const juce::String& label,
                                                 juce::NormalisableRange<float> range,
                                                 float default_value,
                                                 std::function<juce::String (float)> value_to_text,
                                                 std::function<float (const juce::String&)> text_to_value)
{
    using Parameter = juce::AudioProcessorValueTreeState::Parameter;

    // The lambda drops the framework's maximum-length argument; the reading function is passed on
    // unchanged.
    auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                          .withLabel (label)
                          .withStringFromValueFunction ([f = std::move (value_to_text)] (float v, int) { return f (v); })
                          .withValueFromStringFunction (std::move (text_to_value));

    return parameters.createAndAddParameter (std::make_unique<Parameter> (juce::ParameterID { id }, name, range, default_value, attributes));
}

juce::RangedAudioParameter* add_decibel_parameter (juce::AudioProcessorValueTreeState& parameters,
                                                   const juce::String& id,
                                                   const juce::String& name,
                                                   const juce::String& label,
                                                   float default_value,
                                                   float min,
                                                   float max,
                                                   float centre,
                                                   std::function<juce::String (float)> value_to_text,
                                                   std::function<float (const juce::String&)> text_to_value)
{
    // An interval of 0 makes the range continuous, and the skew puts centre at the normalised
    // midpoint, for example -192 for minDb.
    juce::NormalisableRange<float> range (min, max, 0.0f);
    range.setSkewForCentre (centre);

    // Both defaults capture min by value, so the text and the reading use the same -INF threshold.
    if (! value_to_text)
        value_to_text = [min] (float v) { return parameter_texts::decibel_text (v, min); };

    if (! text_to_value)
        text_to_value = [min] (const juce::String& t) { return parameter_texts::decibel_reading (t, min); };

    return add_float_parameter (parameters, id, name, label, range, default_value,
                                std::move (value_to_text), std::move (text_to_value));
}
