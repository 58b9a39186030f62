#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vq
{
/** The text box of a slider. A wheel turned over it changes nothing: the
    box neither uses the movement nor hands it on to its slider. */
class SliderLabelComp : public juce::Label
{
public:
    SliderLabelComp();

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLabelComp)
};
} // namespace vq
