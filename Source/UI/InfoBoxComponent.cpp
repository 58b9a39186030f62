/*
 * A fixed-size, 80 by 64 read-out box: three bold white right-aligned labels stacked 16 pixels
 * apart over a black rounded rectangle with a grey border. set_texts swaps the texts, paint draws
 * the box behind the labels, and resized stacks the labels inside an 8-pixel margin.
 */
#include "UI/InfoBoxComponent.h"

namespace quillet
{
namespace
{
    std::unique_ptr<juce::Label> make_label (const juce::String& text)
    {
        auto label = std::make_unique<juce::Label> ("new label", juce::translate (text));
        label->setFont (juce::Font (16.0f, juce::Font::plain).withTypefaceStyle ("Bold"));
        label->setJustificationType (juce::Justification::centredRight);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        return label;
    }
} // namespace

// The texts are placeholders, shown until the first set_texts.
InfoBoxComponent::InfoBoxComponent()
    : frequency_label (make_label ("866 Hz")),
      note_label (make_label ("F#4")),
      level_label (make_label ("-100.0 dB"))
{
    addAndMakeVisible (frequency_label.get());
    addAndMakeVisible (note_label.get());
    addAndMakeVisible (level_label.get());

    // Changing the size calls resized, which gives the labels their bounds.
    setSize (box_width, box_height);
}

InfoBoxComponent::~InfoBoxComponent()
{
    frequency_label = nullptr;
    note_label = nullptr;
    level_label = nullptr;
}

void InfoBoxComponent::set_texts (const juce::String& frequency, const juce::String& note, const juce::String& level)
{
    frequency_label->setText (frequency, juce::dontSendNotification);
    note_label->setText (note, juce::dontSendNotification);
    level_label->setText (level, juce::dontSendNotification);
}

void InfoBoxComponent::paint (juce::Graphics& g)
{
    // Inset by 1 pixel so the 2-pixel border, stroked along the box's edge, stays inside the
    // component.
    const auto box = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (box, 10.0f);

    g.setColour (juce::Colour (0xffafafaf));
    g.drawRoundedRectangle (box, 10.0f, 2.0f);
}

void InfoBoxComponent::resized()
{
    // 8 pixels each side; rows at 8, 24 and 40 end at 56, leaving 8 pixels below in the 64-high
    // box.
    const auto label_width = getWidth() - 16;
    frequency_label->setBounds (8, 8, label_width, 16);
    note_label->setBounds (8, 24, label_width, 16);
    level_label->setBounds (8, 40, label_width, 16);
}
} // namespace quillet
