#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quillet
{
/** The hover read-out of the analyser display: frequency, nearest note and
    level under the mouse. It never goes on screen itself; the display captures
    it into an image that its render thread draws over the spectra. */
class InfoBoxComponent : public juce::Component
{
public:
    InfoBoxComponent();
    ~InfoBoxComponent() override;

    /** Sets the three texts without notification. */
    void set_texts (const juce::String& frequency, const juce::String& note, const juce::String& level);

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int box_width = 80;
    static constexpr int box_height = 64;

private:
    std::unique_ptr<juce::Label> frequency_label;
    std::unique_ptr<juce::Label> note_label;
    std::unique_ptr<juce::Label> level_label;

    friend struct DisplayTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBoxComponent)
};
} // namespace quillet
