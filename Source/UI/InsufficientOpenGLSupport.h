#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A wave-shaped line in changing colours that moves all the time. */
class AnimatedLogo : public juce::Component,
                     public juce::Timer
{
public:
    AnimatedLogo();
    ~AnimatedLogo() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The wave's height at column x of a logo of width x height pixels, t
        seconds into the animation. */
    static float wave_y (int x, double t, int width, int height);

    /** The wave as it is stroked at time t. */
    static juce::Path wave_path (double t, int width, int height);

    /** The stroke colour at time t. */
    static juce::Colour wave_colour (double t);

    /** The whole drawing at time t. */
    void paint_at (juce::Graphics& g, double t) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedLogo)
};

/** Covers the editor when the graphics driver lacks the OpenGL 3 functions the
    display needs: what is wrong, where to get drivers, and the maker's site. */
class InsufficientOpenGLSupport : public juce::Component,
                                  public juce::Button::Listener
{
public:
    InsufficientOpenGLSupport();
    ~InsufficientOpenGLSupport() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    friend struct InsufficientOpenGLSupportTestAccess;

    std::unique_ptr<juce::Label> heading_label;
    std::unique_ptr<juce::Label> message_label;
    std::unique_ptr<juce::TextButton> driver_info_button;
    std::unique_ptr<AnimatedLogo> animated_logo;
    std::unique_ptr<juce::TextButton> browse_button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsufficientOpenGLSupport)
};
