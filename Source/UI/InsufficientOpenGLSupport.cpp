/*
 * A notice screen shown when OpenGL support falls short: a heading, a message, two buttons that
 * open web pages and an animated wave. AnimatedLogo repaints from a 40 ms timer, and each paint
 * derives the wave's shape and colour only from the time in seconds, so paint_at can draw any
 * moment given t. The screen places its children around its centre whenever it is resized.
 */
#include "UI/InsufficientOpenGLSupport.h"

#include "UI/WebLinks.h"

#include <cmath>

//==============================================================================
AnimatedLogo::AnimatedLogo()
    : juce::Component ("new component")
{
    // The parent's resized replaces these bounds; the 40 ms timer gives 25 repaints a second.
    setBounds (0, 0, 800, 28);
    startTimer (40);
}

AnimatedLogo::~AnimatedLogo()
{
    stopTimer();
}

void AnimatedLogo::timerCallback()
{
    repaint();
}

void AnimatedLogo::paint (juce::Graphics& g)
{
    paint_at (g, juce::Time::getMillisecondCounterHiRes() / 1000.0);
}

float AnimatedLogo::wave_y (int x, double t, int width, int height)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    // The wave keeps 3 pixels clear at each end; width 806 gives centre 400 and span 800, and at x
    // = 400 the across term is 0.
    const int centre = (width - 6) / 2;
    const float span = (float) (width - 6);

    // Periods across the width swing between -7 and +7 every 20 s, the phase
    // drifts, and the amplitude breathes about every 11 s. A logo exactly six
    // pixels wide has no span to spread the periods over: its one point would
    // be 3 / 0, and a NaN must not reach the rasteriser.
    const double across = span != 0.0f ? std::sin (0.1f * pi * t) * 14.0 * pi * (x - centre) / span : 0.0;

    // The swing is at most half of height - 6, so the wave stays 3 pixels from the top and bottom:
    // height 32 keeps y within 3 to 29.
    return (float) ((float) height * 0.5f
                    + std::cos (across + 0.551538f * pi * t) * 0.5 * std::sin (0.176333f * pi * t) * (height - 6));
}

juce::Path AnimatedLogo::wave_path (double t, int width, int height)
{
    juce::Path path;
    // Points go at x = 3, then every odd x from 5 below last, then at last: width 20 gives 3, 5, 7
    // up to 15, then 17. With width 6 or less only the final lineTo runs.
    const int last = width - 3;

    if (last > 3)
    {
        path.startNewSubPath (3.0f, wave_y (3, t, width, height));

        for (int x = 5; x < last; x += 2)
            path.lineTo ((float) x, wave_y (x, t, width, height));
    }

    path.lineTo ((float) last, wave_y (last, t, width, height));
    return path;
}

juce::Colour AnimatedLogo::wave_colour (double t)
{
    juce::ColourGradient gradient (juce::Colour (0xffffffff), 0.0f, 0.0f,
                                   juce::Colour (0xff0f8acc), 1.0f, 0.0f, false);
    gradient.addColour (0.6, juce::Colour (0xff11e8bb));

    // sin(t) maps to a position from 0 to 1, so the colour sweeps the gradient and back every 2π
    // seconds.
    const auto c = gradient.getColourAtPosition (0.5 * std::sin (t) + 0.5);

    // Two sevenths of the way to white.
    auto lighter = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (float) (255 - v) * 0.71428573f); };
    // Each channel keeps five sevenths of its distance below 255: 0 becomes 72, 255 stays 255;
    // alpha is kept.
    return juce::Colour (lighter (c.getRed()), lighter (c.getGreen()), lighter (c.getBlue()), c.getAlpha());
}

void AnimatedLogo::paint_at (juce::Graphics& g, double t) const
{
    g.setColour (wave_colour (t));
    // A 3-pixel stroke reaches 1.5 pixels beyond the path, inside the 3-pixel margins.
    g.strokePath (wave_path (t, getWidth(), getHeight()),
                  juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
namespace
{
    std::unique_ptr<juce::Label> make_notice_label (const char* text, float height, juce::Justification justification)
    {
        auto label = std::make_unique<juce::Label> ("new label", juce::translate (text));
        label->setFont (juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular"));
        label->setJustificationType (justification);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
        label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        return label;
    }
} // namespace

InsufficientOpenGLSupport::InsufficientOpenGLSupport()
{
    heading_label = make_notice_label (":( Insufficient OpenGL Support", 64.0f, juce::Justification::centredLeft);
    addAndMakeVisible (*heading_label);

    message_label = make_notice_label ("Unfortunately your OpenGL drivers appear to be rather old. If possible, update "
                                       "your drivers (link below) or have a look at our other Plug-Ins.",
                                       20.0f, juce::Justification::centred);
    addAndMakeVisible (*message_label);

    driver_info_button = std::make_unique<juce::TextButton> ("new button");
    driver_info_button->setButtonText (juce::translate ("driver update info"));
    driver_info_button->setExplicitFocusOrder (3);
    driver_info_button->addListener (this);
    addAndMakeVisible (*driver_info_button);

    animated_logo = std::make_unique<AnimatedLogo>();
    addAndMakeVisible (*animated_logo);

    browse_button = std::make_unique<juce::TextButton> ("btn-primary");
    browse_button->setButtonText (juce::translate ("browse Plug-Ins"));
    // Focus order puts the browse button first (1), the driver info button later (3).
    browse_button->setExplicitFocusOrder (1);
    browse_button->addListener (this);
    browse_button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff76a9d7));
    browse_button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff76a9d7));
    addAndMakeVisible (*browse_button);

    setSize (600, 300);

    // A translated sentence may name the product.
    message_label->setText (message_label->getText().replace ("__PRODUCT_NAME__", "Quorvane"),
                            juce::dontSendNotification);
}

InsufficientOpenGLSupport::~InsufficientOpenGLSupport()
{
    heading_label.reset();
    message_label.reset();
    driver_info_button.reset();
    animated_logo.reset();
    browse_button.reset();
}

void InsufficientOpenGLSupport::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323e44));
}

void InsufficientOpenGLSupport::resized()
{
    const int w = getWidth(), h = getHeight();

    // The heading is 584 wide, centred. The two buttons sit on either side of the centre with a
    // 210-pixel gap between them.
    heading_label->setBounds (w / 2 - 292, h / 2 - 136, 584, 64);
    // Centred with 48-pixel margins: a width of 600 gives x = 48 and a width of 504.
    message_label->setBounds (w / 2 - (w - 96) / 2, h / 2 - 22, w - 96, 104);
    driver_info_button->setBounds (w / 2 - 255, h / 2 + 96, 150, 40);
    // The logo spans the width less 32 pixels each side.
    animated_logo->setBounds (32, h / 2 - 62, w - 64, 32);
    browse_button->setBounds (w / 2 + 105, h / 2 + 98, 150, 40);
}

void InsufficientOpenGLSupport::buttonClicked (juce::Button* button)
{
    // Pointer comparison tells the two buttons apart; any other button does nothing.
    if (button == driver_info_button.get())
    {
        open_url (juce::URL (opengl_help_url));
    }
    else if (button == browse_button.get())
    {
        // Adds three query parameters to the site's address naming where the visit came from.
        open_url (juce::URL (site_base_url + "/").withParameter ("utm_source", "plugin")
                                                 .withParameter ("utm_medium", "plugin")
                                                 .withParameter ("utm_campaign", "no-opengl-screen"));
    }
}
