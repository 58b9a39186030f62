#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

/** A combo box drawn as a sliding two-position switch: the knob slides from the
    first item's end to the last item's end, the selected item's text shows in
    the free part of the track, and a click steps to the next item instead of
    opening the item menu. */
class ToggleBox : public juce::ComboBox,
                  private juce::Timer
{
public:
    explicit ToggleBox (const juce::String& component_name);
    ~ToggleBox() override;

    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

    /** Whether the user (a click or a key) made the last change of the
        selection, rather than the program (a parameter, a loaded state). The
        answer is given once: asking resets it. */
    bool take_user_change() noexcept { return std::exchange (user_change, false); }

    static constexpr double slide_seconds = 0.2;
    static constexpr int repaint_period_ms = 33;

protected:
    /** The high-resolution millisecond counter; the slide's clock. */
    virtual double now_ms() const;

private:
    void timerCallback() override;

    double progress (double now_ms) const;

    double animation_start_ms = 0.0;
    int from_index = 0;
    int to_index = -1;
    bool user_change = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleBox)
};
