/*
 * Draws the combo box as a pill-shaped switch whose knob slides toward the selected item, and
 * flags selection changes made by the user. A click steps to the next item and wraps around, and a
 * key is passed on to the combo box. paint compares the selection with to_index to start a slide,
 * then starts a timer whose callback repaints until progress reaches 1. from_index, to_index and
 * animation_start_ms are kept between paints to carry the slide.
 */
#include "ToggleBox.h"

ToggleBox::ToggleBox (const juce::String& component_name)
    : juce::ComboBox (component_name)
{
    // The painting clips itself to the pill.
    setPaintingIsUnclipped (true);
}

ToggleBox::~ToggleBox()
{
    // A slide in progress leaves the timer running, so it is stopped before teardown.
    stopTimer();
}

void ToggleBox::mouseDown (const juce::MouseEvent&)
{
    const int n = getNumItems();

    if (n == 0)
        return;

    // With 3 items and index 2 selected, next is 3 % 3 = 0, the first item. With nothing selected
    // (-1), next is 0.
    const int next = (getSelectedItemIndex() + 1) % n;
    // Set before the change, so take_user_change reports it once the async notification arrives.
    user_change = true;
    setSelectedId (getItemId (next), juce::sendNotificationAsync);
}

bool ToggleBox::keyPressed (const juce::KeyPress& key)
{
    const int before = getSelectedItemIndex();
    const bool used = juce::ComboBox::keyPressed (key);

    // Only a key that really moves the selection counts as a user change.
    if (getSelectedItemIndex() != before)
        user_change = true;

    return used;
}

double ToggleBox::progress (double now_ms) const
{
    // 100 ms after the start, this gives 0.1 / 0.2 = 0.5. Later times are capped at 1.
    return juce::jmin ((now_ms - animation_start_ms) / 1000.0 / slide_seconds, 1.0);
}

void ToggleBox::paint (juce::Graphics& g)
{
    const double now = now_ms();
    const int w = getWidth();
    const int h = getHeight();
    const int n = getNumItems();
    const int k = getSelectedItemIndex();

    // A selection change starts its slide at the first paint after it; a change
    // during a slide restarts from the previous target.
    if (k != to_index)
    {
        if (progress (now) < 1.0)
            from_index = to_index;

        to_index = k;
        animation_start_ms = now;
        startTimer (repaint_period_ms);
    }

    const double p = progress (now);
    // jmax keeps the divisor at least 1, so a single item divides by 1 rather than 0.
    const float last = (float) juce::jmax (1, n - 1);
    // m blends the two positions as fractions of the track. With from 0, to 1, n = 2 and p = 0.5,
    // m is 0.5.
    const double m = (1.0 - p) * (double) ((float) from_index / last) + p * (double) ((float) to_index / last);

    const int track_width = (n == 2) ? w : 2 * h;
    const int knob = h - 4;
    const float radius = (float) (h / 2);
    const int text_width = track_width - ((h / 2) / 2) - knob;
    // With w = 60, h = 20 and two items, the knob's x runs from 2 at m = 0 to 42 at m = 1.
    const double knob_x = (track_width - h) * m + (w - track_width) + 2;

    {
        const juce::Graphics::ScopedSaveState saved (g);

        juce::Path pill;
        pill.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, radius, radius);
        g.reduceClipRegion (pill);

        g.setColour (juce::Colour (0xff1a1a1a).interpolatedWith (juce::Colour (0xff131d25), (float) m));
        g.fillRoundedRectangle ((float) (w - track_width), 0.0f, (float) track_width, (float) h, radius);

        const juce::Rectangle<float> knob_area ((float) knob_x, 2.0f, (float) knob, (float) knob);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b2b2b), 0.0f, (float) (h - 2),
                                                 juce::Colour (0xff363636), 0.0f, 2.0f, false));
        g.fillEllipse (knob_area);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff242424), 0.0f, (float) (h - 2),
                                                 juce::Colour (0xff454545), 0.0f, 2.0f, false));
        g.drawEllipse (knob_area, 1.0f);

        g.setColour (juce::Colours::white);

        if (n == 2)
        {
            g.drawFittedText (getItemText (1), juce::Rectangle<int> ((int) (knob_x - 1 - text_width), 0, text_width, h),
                              juce::Justification::centred, 1);
            g.drawFittedText (getItemText (0), juce::Rectangle<int> ((int) (knob_x - 1 + knob), 0, text_width, h),
                              juce::Justification::centred, 1);

            // The combo box's own text of the selected item stays hidden.
            setColour (juce::ComboBox::textColourId, juce::Colour (0x00000000));
        }

        // A start time of 0 means no slide has begun, so the timer stops and from_index follows
        // to_index.
        if (p >= 1.0 || animation_start_ms == 0.0)
        {
            stopTimer();
            from_index = to_index;
        }
    }
}

double ToggleBox::now_ms() const
{
    return juce::Time::getMillisecondCounterHiRes();
}

void ToggleBox::timerCallback()
{
    repaint();
}
