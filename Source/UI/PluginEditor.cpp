/*
 * Builds the plug-in window and keeps it in step with the processor and the analyser display. The
 * constructor creates every child through make_children, then queues an async update;
 * handleAsyncUpdate binds knobs, switches and the first channel buttons to parameters, and only
 * then lets the audio thread reach the editor, which the destructor revokes first, both under the
 * processor's callback lock. A 100 ms timer copies the analyser's live state back onto the knobs,
 * the channel buttons and the channel-pair label without notifying anyone. The slider, combo box
 * and button listeners carry user changes the other way, into the analyser. The sixteen channel
 * buttons are members declared out of slot order, so channel_buttons indexes them by slot for
 * every other use.
 */
#include "UI/PluginEditor.h"

#include "Parameters.h"
#include "PluginInstanceId.h"
#include "Quorvane_analyzer.h"
#include "UI/MakerLogo.h"
#include "UI/WebLinks.h"
#include "vq_debugging/Logger.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace
{
    /** The framework's plain number text: general format, six significant
        digits, with a point before the decimals whatever the process's locale
        (printf's "%g" follows the C locale, which a host may have set from the
        environment). */
    juce::String number_text (double value)
    {
        return juce::String (value);
    }

    // Gives lowercase hex digits: 10 gives "a" and 2 * 7 + 1 = 15 gives "f"; values above 15 give
    // more than one digit.
    juce::String hex_digit (int value)
    {
        return juce::String::toHexString (value).toLowerCase();
    }

    // Makes a read-only label whose text passes through translate, with the given font height,
    // justification and text colour.
    std::unique_ptr<juce::Label> make_label (const juce::String& text, float height,
                                             juce::Justification justification, juce::uint32 colour)
    {
        auto label = std::make_unique<juce::Label> ("new label", juce::translate (text));
        label->setFont (juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular"));
        label->setJustificationType (justification);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (colour));
        label->setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        return label;
    }

    // Captions are 15-pixel grey labels, centred unless a justification is passed.
    std::unique_ptr<juce::Label> make_caption (const juce::String& text,
                                               juce::Justification justification = juce::Justification::centred)
    {
        return make_label (text, 15.0f, justification, 0xffb9b9b9);
    }

    // Connected edges that join the sixteen buttons into one block with only
    // its four outer corners curved.
    int connected_edges_of (int slot)
    {
        // Slots run row by row in a 4 x 4 grid: slot 5 is row 1, column 1 and joins on all four
        // sides, while slot 0 joins only right and bottom, so its top-left corner stays curved.
        const int row = slot / 4, column = slot % 4;
        int edges = 0;

        if (column > 0) edges |= juce::Button::ConnectedOnLeft;
        if (column < 3) edges |= juce::Button::ConnectedOnRight;
        if (row > 0)    edges |= juce::Button::ConnectedOnTop;
        if (row < 3)    edges |= juce::Button::ConnectedOnBottom;

        return edges;
    }
} // namespace

//==============================================================================
QuorvaneAudioProcessorEditor::QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // The resize corner reads these limits, so the editor can be dragged to any size from 800 x
    // 400 up to 4096 x 4096.
    size_limits.setSizeLimits (800, 400, 4096, 4096);

    // The attachments come on a later pass of the message loop, once the
    // editor is complete.
    triggerAsyncUpdate();

    // Children must exist before setSize, which runs resized and so dereferences every child
    // pointer.
    make_children();

    // The length comes from strlen because the SVG text is null-terminated; if parsing fails the
    // pointer is null, which paint checks.
    drawable1 = juce::Drawable::createFromImageData (maker_logo_svg, std::strlen (maker_logo_svg));

    setSize (default_width, default_height);

    // These levels are set without notification, so no listener pushes them to the analyser, and
    // the loop below takes them as the double-click values.
    min_db_slider->setValue (-192, juce::dontSendNotification);
    max_db_slider->setValue (-12, juce::dontSendNotification);

    // Each knob's double-click value is whatever it holds at this point, before any attachment
    // writes a parameter value into it.
    for (auto* slider : { block_size_slider.get(), refresh_slider.get(), average_slider.get(),
                          min_db_slider.get(), max_db_slider.get() })
        slider->setDoubleClickReturnValue (true, slider->getValue());

    // Ten ticks a second drive timerCallback.
    startTimer (100);

    // Before the host has prepared the processor its rate is 0, which would
    // stop every analyser's clock; the display keeps its rate until a real one.
    if (const auto rate = processor.getSampleRate(); rate > 0.0)
        analyzer->set_sample_rate ((float) rate);

    for (auto* button : channel_buttons)
        button->setName ("disabled_monochrome");

    // The notice starts hidden; toFront(false) raises it without taking keyboard focus, and the
    // timer shows it once the display reports no OpenGL support.
    opengl_notice->setAlwaysOnTop (true);
    opengl_notice->toFront (false);
    opengl_notice->setVisible (false);

    // The overlay is hidden until the "?" button fades it in; the watcher follows its visibility
    // from here until the destructor removes it.
    about_overlay->setAlwaysOnTop (true);
    about_overlay->toFront (true);
    about_overlay->setVisible (false);
    about_overlay->addComponentListener (&overlay_watcher);
}

void QuorvaneAudioProcessorEditor::OverlayWatcher::componentVisibilityChanged (juce::Component& overlay)
{
    // While the overlay is visible the analyser is hidden; hiding the overlay shows the analyser
    // again.
    editor.analyzer->setVisible (! overlay.isVisible());
}

void QuorvaneAudioProcessorEditor::make_children()
{
    // Every child is added and made visible as soon as it exists, in creation order, which also
    // fixes their stacking order.
    auto add = [this] (auto& child) { addAndMakeVisible (*child); };

    // Large white text that the timer replaces on every tick with the channel pair of this
    // instance.
    channel_pair_label = make_label ("0+1", 74.0f, juce::Justification::centred, 0xffffffff);
    add (channel_pair_label);

    // This array and the slot array below must stay in step: entry k of this one is the member
    // named after the hex digit of entry k of the other, e.g. k = 8 pairs channel_button_c with
    // slot 12.
    std::unique_ptr<juce::TextButton>* const buttons_in_declaration_order[] = {
        &channel_button_0, &channel_button_3, &channel_button_2, &channel_button_1,
        &channel_button_7, &channel_button_6, &channel_button_5, &channel_button_4,
        &channel_button_c, &channel_button_8, &channel_button_b, &channel_button_a,
        &channel_button_9, &channel_button_f, &channel_button_e, &channel_button_d,
    };
    const int slots_in_declaration_order[] = { 0, 3, 2, 1, 7, 6, 5, 4, 12, 8, 11, 10, 9, 15, 14, 13 };

    for (size_t k = 0; k < 16; ++k)
    {
        const int slot = slots_in_declaration_order[k];
        auto& button = *buttons_in_declaration_order[k];
        button = std::make_unique<juce::TextButton> ("new button");
        // The caption is the slot in hex, so slot 12 reads "c".
        button->setButtonText (juce::translate (hex_digit (slot)));
        button->setConnectedEdges (connected_edges_of (slot));
        button->addListener (this);
        add (button);
        // From here on every other method reaches a button through channel_buttons by slot, never
        // through its member name.
        channel_buttons[(size_t) slot] = button.get();
    }

    analyzer = std::make_unique<quillet::Quorvane_analyzer_component>();
    analyzer->setName ("quorvane analyzer");
    add (analyzer);

    // Every knob is a rotary control without a text box and reports its changes to this editor; an
    // interval of 0 makes it continuous.
    auto make_slider = [this] (double minimum, double maximum, double interval)
    {
        auto slider = std::make_unique<juce::Slider> ("new slider");
        slider->setRange (minimum, maximum, interval);
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
        slider->addListener (this);
        return slider;
    };

    block_size_label = make_caption ("block size", juce::Justification::centredRight);
    add (block_size_label);
    refresh_label = make_caption ("refresh");
    add (refresh_label);
    // Refresh runs from 40 to 200 ms without steps.
    refresh_slider = make_slider (40, 200, 0);
    add (refresh_slider);
    // This knob holds an exponent from 11 to 14, not a size: sliderValueChanged converts it with
    // fft_length, and the timer writes log2 of the analyser's buffer size back onto it.
    block_size_slider = make_slider (11, 14, 1);
    add (block_size_slider);
    average_label = make_caption ("average");
    add (average_label);
    average_slider = make_slider (1, 8, 1);
    add (average_slider);
    min_db_label = make_caption ("min dB");
    add (min_db_label);
    // The minimum level runs from -380 to 30 dB without steps; the maximum runs from -200 to 40 dB
    // in whole decibels.
    min_db_slider = make_slider (-380, 30, 0);
    add (min_db_slider);
    max_db_label = make_caption ("max dB");
    add (max_db_label);
    max_db_slider = make_slider (-200, 40, 1);
    add (max_db_slider);
    channel_grid_label = make_caption ("channels");
    add (channel_grid_label);

    // The corner resizes this editor within size_limits.
    resizer = std::make_unique<juce::ResizableCornerComponent> (this, &size_limits);
    resizer->setName ("resizer");
    add (resizer);

    preset_bar = std::make_unique<PluginPresetComponent> (processor);
    add (preset_bar);

    about_button = std::make_unique<juce::TextButton> ("new button");
    about_button->setButtonText (juce::translate ("?"));
    about_button->addListener (this);
    add (about_button);

    // The link's text colour is fully transparent and its bounds match the logo painted in paint,
    // so the logo itself acts as the link.
    const auto home_page = site_base_url + "/";
    site_link = std::make_unique<juce::HyperlinkButton> (juce::translate ("new hyperlink"), juce::URL (home_page));
    site_link->setTooltip (juce::translate (home_page));
    site_link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0x00ffffff));
    add (site_link);

    // Each switch holds two items with IDs 1 and 2, so the selected index that comboBoxChanged and
    // the timer read is 0 for the first choice and 1 for the second.
    auto make_switch = [this] (const char* first, const char* second)
    {
        auto box = std::make_unique<ToggleBox> ("channel");
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centredLeft);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
        box->addItem (juce::translate (first), 1);
        box->addItem (juce::translate (second), 2);
        box->addListener (this);
        return box;
    };

    channel_mode_label = make_caption ("channels");
    add (channel_mode_label);
    channel_mode_box = make_switch ("Stereo", "M/S");
    add (channel_mode_box);
    graph_label = make_caption ("graph");
    add (graph_label);
    range_label = make_caption ("range");
    add (range_label);
    range_box = make_switch ("manual", "auto");
    add (range_box);
    graph_box = make_switch ("fill", "line");
    add (graph_box);
    spectro_label = make_caption ("spectro");
    add (spectro_label);
    spectro_box = make_switch ("graph", "gram");
    add (spectro_box);
    // Added after the controls, so the notice and overlay stack above them; the constructor also
    // keeps them always on top.
    opengl_notice = std::make_unique<InsufficientOpenGLSupport>();
    add (opengl_notice);
    about_overlay = std::make_unique<InfoComponent>();
    add (about_overlay);
    peaks_label = make_caption ("peaks");
    add (peaks_label);
    peaks_box = make_switch ("Off", "On");
    add (peaks_box);
    log_base_label = make_caption ("log base");
    add (log_base_label);
    log_base_box = make_switch ("2", "10");
    add (log_base_box);
}

QuorvaneAudioProcessorEditor::~QuorvaneAudioProcessorEditor()
{
    // First of all: from here on the audio thread cannot reach this editor.
    {
        // Taking the callback lock means processBlock cannot be inside update_auto_range while the
        // pointer is cleared, and it cannot call in after this block.
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.set_audio_thread_editor (nullptr);
        processor.editorBeingDeleted (this);
    }

    // The watcher reaches the analyser, so it is removed before any child is destroyed.
    about_overlay->removeComponentListener (&overlay_watcher);

    // Attachments hold references to their controls and parameters, so they are destroyed before
    // the controls they bind.
    button_attachments.clear();
    slider_attachments.clear();
    combo_box_attachments.clear();

    channel_pair_label.reset();
    for (auto* b : { &channel_button_0, &channel_button_3, &channel_button_2, &channel_button_1,
                     &channel_button_7, &channel_button_6, &channel_button_5, &channel_button_4,
                     &channel_button_c, &channel_button_8, &channel_button_b, &channel_button_a,
                     &channel_button_9, &channel_button_f, &channel_button_e, &channel_button_d })
        b->reset();
    // The raw pointers are cleared right after the buttons they point to are destroyed.
    channel_buttons.fill (nullptr);
    analyzer.reset();
    block_size_label.reset();
    refresh_label.reset();
    refresh_slider.reset();
    block_size_slider.reset();
    average_label.reset();
    average_slider.reset();
    min_db_label.reset();
    min_db_slider.reset();
    max_db_label.reset();
    max_db_slider.reset();
    channel_grid_label.reset();
    resizer.reset();
    preset_bar.reset();
    about_button.reset();
    site_link.reset();
    channel_mode_label.reset();
    channel_mode_box.reset();
    graph_label.reset();
    range_label.reset();
    range_box.reset();
    graph_box.reset();
    spectro_label.reset();
    spectro_box.reset();
    opengl_notice.reset();
    about_overlay.reset();
    peaks_label.reset();
    peaks_box.reset();
    log_base_label.reset();
    log_base_box.reset();
    drawable1.reset();
}

// The slot must be 0 to 15; the array is indexed without a check.
juce::TextButton& QuorvaneAudioProcessorEditor::channel_button (int slot) const
{
    return *channel_buttons[(size_t) slot];
}

//==============================================================================
void QuorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // A fixed gradient fills the whole editor; it does not scale with the size.
    const int w = getWidth(), h = getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff353535), 440.0f, 0.0f,
                                             juce::Colour (0xff242424), 448.0f, 400.0f, false));
    g.fillRect (0, 0, w, h);

    g.setColour (juce::Colour (0xff080808));
    // The dark panel has the analyser's bounds from resized: at the default 872 x 400 it is 856 x
    // 256 at (8, 48).
    g.fillRect (8, 48, w - 16, h - 144);

    VQ_ASSERT (drawable1 != 0);

    // The logo is drawn at 40 percent opacity in the bottom-left 80 x 80 square, under the
    // transparent site link.
    if (drawable1 != nullptr)
        drawable1->drawWithin (g, juce::Rectangle<float> (8.0f, (float) (h - 88), 80.0f, 80.0f),
                               juce::RectanglePlacement::centred, 0.4f);
}

void QuorvaneAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();

    // Controls sit at fixed x positions and are measured from the bottom edge, so only the preset
    // bar, about button, analyser, resize corner and overlays follow the width; at height 400 the
    // knobs sit at y 340 and their captions at y 316.
    preset_bar->setBounds (0, 0, w - 48, 40);
    about_button->setBounds (w - 40, 8, 32, 32);
    analyzer->setBounds (8, 48, w - 16, h - 144);
    site_link->setBounds (8, h - 88, 80, 80);
    block_size_label->setBounds (96, h - 84, 64, 16);
    block_size_slider->setBounds (104, h - 60, 48, 48);
    refresh_label->setBounds (168, h - 84, 64, 16);
    refresh_slider->setBounds (176, h - 60, 48, 48);
    average_label->setBounds (240, h - 84, 64, 16);
    average_slider->setBounds (248, h - 60, 48, 48);
    max_db_label->setBounds (312, h - 84, 64, 16);
    max_db_slider->setBounds (320, h - 60, 48, 48);
    min_db_label->setBounds (384, h - 84, 64, 16);
    min_db_slider->setBounds (392, h - 60, 48, 48);
    graph_label->setBounds (456, h - 84, 64, 16);
    graph_box->setBounds (456, h - 66, 64, 20);
    range_label->setBounds (456, h - 44, 64, 16);
    range_box->setBounds (456, h - 26, 64, 20);
    channel_mode_label->setBounds (528, h - 84, 64, 16);
    channel_mode_box->setBounds (528, h - 66, 64, 20);
    spectro_label->setBounds (528, h - 44, 64, 16);
    spectro_box->setBounds (528, h - 26, 64, 20);
    peaks_label->setBounds (600, h - 84, 64, 16);
    peaks_box->setBounds (600, h - 66, 64, 20);
    log_base_label->setBounds (600, h - 44, 64, 16);
    log_base_box->setBounds (600, h - 26, 64, 20);
    channel_grid_label->setBounds (672, h - 88, 64, 16);

    // Slot i takes column i % 4 and row i / 4 in 16-pixel cells, matching connected_edges_of: slot
    // 6 lands at x 704, y h - 56.
    for (int i = 0; i < 16; ++i)
        channel_buttons[(size_t) i]->setBounds (672 + 16 * (i % 4), h - 72 + 16 * (i / 4), 16, 16);

    channel_pair_label->setBounds (744, h - 80, 112, 72);
    resizer->setBounds (w - 16, h - 16, 16, 16);
    opengl_notice->setBounds (0, 0, w, h);

    // Centred; an editor lower than the overlay gets one as high as itself,
    // whose children follow its bottom edge, so the support button stays in
    // reach.
    about_overlay->setBounds (juce::Rectangle<int> (InfoComponent::default_width,
                                                    std::min (h, (int) InfoComponent::default_height))
                                  .withCentre (getLocalBounds().getCentre()));
}

//==============================================================================
void QuorvaneAudioProcessorEditor::handleAsyncUpdate()
{
    // Clearing first means each control ends up with at most one attachment of each kind after
    // this runs.
    slider_attachments.clear();
    combo_box_attachments.clear();
    button_attachments.clear();

    auto& parameters = processor.get_parameters();

    const std::pair<const char*, juce::Slider*> sliders[] = {
        { "blockSize", block_size_slider.get() }, { "refresh", refresh_slider.get() },
        { "average", average_slider.get() }, { "minDb", min_db_slider.get() }, { "maxDb", max_db_slider.get() },
    };
    // Creating an attachment gives its control the parameter's current value.
    for (auto& [id, slider] : sliders)
        slider_attachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (parameters, id, *slider));

    for (int i = 0; i < 16; ++i)
    {
        auto& button = *channel_buttons[(size_t) i];
        // Every button toggles on click, whether or not it gets a parameter.
        button.setClickingTogglesState (true);

        // Only "c0" and "c1" exist; the other buttons are plain toggles of this
        // editor, and attaching them would only trip the framework's check.
        const auto id = "c" + juce::String (i);
        // For example "c5" finds no parameter, so button 5 stays a plain toggle.
        if (parameters.getParameter (id) != nullptr)
            button_attachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (parameters, id, button));
    }

    const std::pair<const char*, juce::ComboBox*> boxes[] = {
        { "graph", graph_box.get() }, { "range", range_box.get() }, { "channel", channel_mode_box.get() },
        { "spectro", spectro_box.get() }, { "peaks", peaks_box.get() }, { "logBase", log_base_box.get() },
    };
    for (auto& [id, box] : boxes)
        combo_box_attachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (parameters, id, *box));

    // The editor is complete and bound: from here on the audio thread may
    // reach it. (Not from the constructor, which the framework runs while
    // holding its own editor lock.)
    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.set_audio_thread_editor (this);
}

void QuorvaneAudioProcessorEditor::timerCallback()
{
    // Once shown, the notice is never hidden again by this editor; later ticks only keep it
    // raised.
    if (! analyzer->gl_supported.load())
    {
        // The keyboard focus is taken once, when the notice comes up: taken on
        // every tick, it would pull the focus back from every other window of
        // the host ten times a second.
        if (! opengl_notice->isVisible())
        {
            opengl_notice->setVisible (true);
            opengl_notice->toFront (true);
        }
        else
        {
            opengl_notice->toFront (false);
        }
    }

    // With the range on automatic the level knobs follow the display without notification, so
    // sliderValueChanged does not run and switch the range back to manual.
    if (range_box->getSelectedItemIndex() == 1)
    {
        min_db_slider->setValue (analyzer->display_min_db.load(), juce::dontSendNotification);
        max_db_slider->setValue (analyzer->display_max_db.load(), juce::dontSendNotification);
    }

    // Bit i of the activity mask enables button i: a mask of 0b101 enables slots 0 and 2 only.
    const auto activity = channel_activity.load (std::memory_order_relaxed);

    for (int i = 0; i < 16; ++i)
    {
        auto& button = *channel_buttons[(size_t) i];
        const bool active = ((activity >> i) & 1u) != 0;
        button.setEnabled (active);

        const juce::Colour c (quillet::channel_colours[i]);
        // The dim colour keeps alpha and scales each component by 5/9, truncated: a red of 255
        // becomes 141.
        const juce::Colour dim ((juce::uint8) (c.getRed() * 0.5555556f),
                                (juce::uint8) (c.getGreen() * 0.5555556f),
                                (juce::uint8) (c.getBlue() * 0.5555556f),
                                c.getAlpha());

        button.setColour (juce::TextButton::buttonColourId, dim);
        button.setColour (juce::TextButton::buttonOnColourId, c);
        button.setColour (juce::TextButton::textColourOffId, dim.contrasting (1.0f));
        button.setColour (juce::TextButton::textColourOnId, c.contrasting (1.0f));
        button.setClickingTogglesState (true);

        // The button is switched off without notification, so no listener hears it and
        // set_visible_mask is not called here.
        if (! active)
            button.setToggleState (false, juce::dontSendNotification);
    }

    // Slot 3 shows "6+7" with stereo input and "6" with one input channel; a slot outside 0 to 7,
    // such as -1, shows "?".
    const int slot = processor.get_instance_slot();
    juce::String pair ("?");
    if (slot >= 0 && slot <= 7)
        pair = processor.getTotalNumInputChannels() == 1 ? hex_digit (2 * slot)
                                                          : hex_digit (2 * slot) + "+" + hex_digit (2 * slot + 1);
    channel_pair_label->setText (pair, juce::dontSendNotification);

    // The refresh, block size and average knobs follow the analyser without notification; a buffer
    // of 4096 puts the block size knob at 12.
    if (const int refresh = analyzer->get_refresh_ms(); refresh_slider->getValue() != refresh)
        refresh_slider->setValue (refresh, juce::dontSendNotification);

    const auto fft_size = analyzer->get_buffer_size();
    if (parameter_values::fft_length (block_size_slider->getValue()) != fft_size)
        block_size_slider->setValue (std::log2 ((double) fft_size), juce::dontSendNotification);

    if (const int average = analyzer->get_average(); average_slider->getValue() != average)
        average_slider->setValue (average, juce::dontSendNotification);
}

void QuorvaneAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    const double value = slider->getValue();

    // A knob that holds no number sets nothing: each conversion below needs
    // one, and the two levels would chase each other for ever.
    if (! std::isfinite (value))
        return;

    if (slider == refresh_slider.get())
    {
        // Each branch labels the knob with its value and hands it to the analyser; the refresh and
        // average values are truncated to whole numbers.
        slider->setTooltip (number_text (value) + " ms");
        analyzer->set_refresh_ms ((int) value);
    }
    else if (slider == block_size_slider.get())
    {
        // The tooltip shows the converted length rather than the exponent the knob holds.
        const double fft_size = (double) parameter_values::fft_length (value);
        slider->setTooltip (number_text (fft_size));
        analyzer->set_buffer_size ((size_t) fft_size);
    }
    else if (slider == average_slider.get())
    {
        slider->setTooltip (number_text (value));
        analyzer->set_average ((int) value);
    }
    else if (slider == min_db_slider.get() || slider == max_db_slider.get())
    {
        slider->setTooltip (number_text (value) + " dB");

        // Moving a level takes the range off automatic before any level is
        // written; the "range" parameter keeps its value.
        if (range_box->getSelectedItemIndex() == 1)
        {
            range_box->setSelectedItemIndex (0, juce::dontSendNotification);
            analyzer->set_auto_range (false);
        }

        if (slider == min_db_slider.get())
        {
            // The maximum is kept 10 to 180 dB above the new minimum: moving the minimum to -50
            // with the maximum at -12 gives jlimit (-40, 130, -12) = -40. The change is sent
            // async, so the other knob's own call comes later and finds its partner already in
            // range.
            max_db_slider->setValue (juce::jlimit (value + 10.0, value + 180.0, max_db_slider->getValue()),
                                     juce::sendNotificationAsync);
            analyzer->set_min_db ((float) value);
        }
        else
        {
            // Mirrors the case above: the minimum is kept 10 to 180 dB below the new maximum.
            min_db_slider->setValue (juce::jlimit (value - 180.0, value - 10.0, min_db_slider->getValue()),
                                     juce::sendNotificationAsync);
            analyzer->set_max_db ((float) value);
        }
    }
}

// Both knobs take the display's last range, and their async notifications carry it to the analyser
// through sliderValueChanged.
void QuorvaneAudioProcessorEditor::keep_shown_range_as_manual()
{
    // The range shown last becomes the manual range, and so reaches the
    // level parameters.
    min_db_slider->setValue (analyzer->display_min_db.load(), juce::sendNotificationAsync);
    max_db_slider->setValue (analyzer->display_max_db.load(), juce::sendNotificationAsync);

    // While the range was automatic the tick kept putting it on the knobs, and
    // a knob that does not move tells nobody: write the parameters too, or they
    // would keep a range the knobs no longer show.
    const std::pair<const char*, juce::Slider*> levels[] = { { "minDb", min_db_slider.get() },
                                                             { "maxDb", max_db_slider.get() } };
    for (auto& [id, slider] : levels)
    {
        if (auto* parameter = processor.get_parameters().getParameter (id))
        {
            // Parameters hold normalised values, so the knob value is converted before comparing;
            // an equal value writes nothing and starts no gesture.
            const float target = parameter->convertTo0to1 ((float) slider->getValue());
            if (parameter->getValue() != target)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (target);
                parameter->endChangeGesture();
            }
        }
    }
}

void QuorvaneAudioProcessorEditor::show_stored_manual_range()
{
    // A state, a program or the host switched to manual: the levels that came
    // with it are the manual range, not whatever the automatic range showed.
    auto& parameters = processor.get_parameters();
    const auto* min_db = parameters.getRawParameterValue ("minDb");
    const auto* max_db = parameters.getRawParameterValue ("maxDb");

    // Without either raw value there is nothing to show, and both knobs and the analyser keep
    // their range.
    if (min_db == nullptr || max_db == nullptr)
        return;

    min_db_slider->setValue (min_db->load(), juce::sendNotificationAsync);
    max_db_slider->setValue (max_db->load(), juce::sendNotificationAsync);
    // The analyser is set directly as well, since the knob notifications arrive only later and
    // only for knobs whose value moves.
    analyzer->set_min_db (min_db->load());
    analyzer->set_max_db (max_db->load());
}

void QuorvaneAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    const int k = box->getSelectedItemIndex();

    if (box == range_box.get())
    {
        // take_user_change is called on every range change, before the branch, so whether the user
        // made this change is read even when switching to automatic.
        const bool by_user = range_box->take_user_change();
        analyzer->set_auto_range (k == 1);

        if (k == 0)
        {
            if (by_user)
                keep_shown_range_as_manual();
            else
                show_stored_manual_range();
        }
    }
    else if (box == graph_box.get())
    {
        // Index 1, "line", selects line mode; index 0 fills.
        analyzer->line_mode = (k == 1);
    }
    else if (box == spectro_box.get())
    {
        analyzer->show_spectrogram = (k != 0);
    }
    else if (box == peaks_box.get())
    {
        analyzer->set_show_peaks (k != 0);
    }
    else if (box == log_base_box.get())
    {
        // The second choice gives a base of 10, the first a base of 2; the repaint redraws the
        // axis at once.
        analyzer->set_frequency_log_base (k != 0 ? 10.0f : 2.0f);
        analyzer->repaint();
    }
}

void QuorvaneAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == about_button.get())
    {
        // Fading in makes the overlay visible, which the watcher answers by hiding the analyser.
        juce::Desktop::getInstance().getAnimator().fadeIn (about_overlay.get(), 250);
        return;
    }

    // Any channel button click rebuilds the whole mask from all sixteen toggles, bit j for slot j,
    // so the analyser always gets the full set.
    if (std::find (channel_buttons.begin(), channel_buttons.end(), button) != channel_buttons.end())
    {
        std::bitset<16> mask;
        for (int j = 0; j < 16; ++j)
            mask[(size_t) j] = channel_buttons[(size_t) j]->getToggleState();

        analyzer->set_visible_mask (mask);
    }
}

//==============================================================================
void QuorvaneAudioProcessorEditor::set_sample_rate (double sample_rate)
{
    // Forwards the rate the processor passes in from prepareToPlay.
    analyzer->set_sample_rate ((float) sample_rate);
}

void QuorvaneAudioProcessorEditor::update_auto_range (int num_samples)
{
    // Runs on the audio thread; the processor reaches this only between handleAsyncUpdate and the
    // destructor.
    analyzer->update_auto_range (num_samples);
}
