#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The texts and readings of the plug-in's parameters, as hosts show them. */
namespace parameter_texts
{
    /** "+0.00 dB", "-192.00 dB", or "-INF dB" at or below minimum - 1. */
    juce::String decibel_text (float value, float minimum);

    /** The number a text begins with; a text that holds none, or reads as
        "nan", reads as 0, so no typed text makes a value that is not a number. */
    float number_reading (const juce::String& text);

    /** Reads "-12.5 dB", "-INF dB", "+3 dB" or a bare number. */
    float decibel_reading (const juce::String& text, float minimum);

    /** Skips leading blanks, takes an optional sign and the digits after it;
        no digits read as 0. */
    int integer_reading (const juce::String& text);

    juce::String block_size_text (float value);
    float block_size_reading (const juce::String& text);

    /** A parameter's value as a state document stores it, read as the
        framework reads it (an infinity for a number too large for it); none
        for a value that begins with no number or reads as "nan", which is no
        value at all. */
    std::optional<double> stored_number (const juce::var& value);
}

/** What the editor and the processor make of a parameter's value. Each takes
    any value, one that is not a number too, and gives a valid result. */
namespace parameter_values
{
    /** The transform length of a "blockSize" value: 2 to the power of the
        whole exponent nearest to it within 11..14 (2048 for one that is not
        a number). */
    std::size_t fft_length (double block_size);

    /** The slot an "instanceId" value prefers: truncated, within -1..7 (-1,
        none, for one that is not a number). */
    int slot (double instance_id);
}

/** Builds the range of a level parameter and adds it with the decibel texts
    where no text functions are given. */
juce::RangedAudioParameter* add_decibel_parameter (juce::AudioProcessorValueTreeState& parameters,
                                                   const juce::String& id,
                                                   const juce::String& name,
                                                   const juce::String& label,
                                                   float default_value,
                                                   float min,
                                                   float max,
                                                   float centre,
                                                   std::function<juce::String (float)> value_to_text = {},
                                                   std::function<float (const juce::String&)> text_to_value = {});

/** Adds a float parameter of the value tree with the two text functions. */
juce::RangedAudioParameter* add_float_parameter (juce::AudioProcessorValueTreeState& parameters,
                                                 const juce::String& id,
                                                 const juce::String& name,
                                                 const juce::String& label,
                                                 juce::NormalisableRange<float> range,
                                                 float default_value,
                                                 std::function<juce::String (float)> value_to_text,
                                                 std::function<float (const juce::String&)> text_to_value);
