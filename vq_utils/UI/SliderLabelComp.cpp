/*
 * Gives the slider text box an empty name and text, and an empty wheel handler.
 */
#include "SliderLabelComp.h"

namespace vq
{
SliderLabelComp::SliderLabelComp() : juce::Label ({}, {})
{
}

void SliderLabelComp::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
}
} // namespace vq
