#include "presets/PluginPresetComponent.h"

#include "presets/PresetManager.h"
#include "vq_debugging/Logger.h"
#include "vq_debugging/MessageBoxes.h"

#include "BinaryData.h"

#include <cmath>
#include <iostream>

namespace
{
    const juce::Colour icon_colour (0xff818181);

    std::unique_ptr<juce::Drawable> image_from_resource (const char* resource_name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (resource_name, size);
        VQ_ASSERT (data != nullptr);

        std::unique_ptr<juce::Drawable> drawable;

        if (data != nullptr)
            if (auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
                drawable = juce::Drawable::createFromSVG (*xml);

        VQ_ASSERT (drawable != nullptr);

        // A button without its icon still works; one without a drawable would not.
        if (drawable == nullptr)
            drawable = std::make_unique<juce::DrawableComposite>();

        return drawable;
    }

    std::unique_ptr<juce::DrawableButton> make_image_button()
    {
        return std::make_unique<juce::DrawableButton> ("new component", juce::DrawableButton::ImageOnButtonBackground);
    }

    // A check mark two units wide with rounded ends and corner; the corner is
    // at the bottom, the short arm rises to the left, the long one to the right.
    juce::Path tick_path()
    {
        juce::Path centre_line;
        centre_line.startNewSubPath (-5.4f, 3.6f);
        centre_line.lineTo (-3.75f, 5.45f);
        centre_line.lineTo (0.6f, 0.9f);

        juce::Path tick;
        juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (tick, centre_line);
        tick.setUsingNonZeroWinding (true);
        return tick;
    }
} // namespace

PluginPresetComponent::PluginPresetComponent (QuorvaneAudioProcessor& p)
    : processor (p)
{
    next_image = image_from_resource ("next_svg");
    previous_image = image_from_resource ("previous_svg");
    menu_image = image_from_resource ("dropdown_svg");
    save_image = image_from_resource ("save_svg");

    name_label = make_preset_label ("init", juce::Justification::centredLeft);
    name_label->setColour (juce::Label::backgroundColourId, juce::Colour (0x33ffffff));
    addAndMakeVisible (*name_label);

    previous_button = make_image_button();
    addAndMakeVisible (*previous_button);
    previous_button->setBounds (72, 8, 24, 24);

    next_button = make_image_button();
    addAndMakeVisible (*next_button);

    menu_button = make_image_button();
    addAndMakeVisible (*menu_button);

    save_button = make_image_button();
    addAndMakeVisible (*save_button);

    title_label = make_preset_label ("preset:", juce::Justification::centredRight);
    addAndMakeVisible (*title_label);
    title_label->setBounds (8, 8, 56, 24);

    saved_tick = std::make_unique<juce::DrawablePath>();
    saved_tick->setName ("new component");
    saved_tick->setPath (tick_path());
    saved_tick->setFill (juce::Colour (0xff00ff00));
    saved_tick->setAlpha (0.0f);
    addAndMakeVisible (*saved_tick);

    const std::pair<juce::DrawableButton*, juce::Drawable*> images[] = {
        { previous_button.get(), previous_image.get() },
        { next_button.get(), next_image.get() },
        { menu_button.get(), menu_image.get() },
        { save_button.get(), save_image.get() },
    };

    for (auto& [button, image] : images)
    {
        set_button_images (*button, *image);
        button->addListener (this);
    }

    setSize (328, 40);
    startTimer (100);
}

PluginPresetComponent::~PluginPresetComponent()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (saved_tick.get(), false);

    name_label.reset();
    previous_button.reset();
    next_button.reset();
    menu_button.reset();
    save_button.reset();
    title_label.reset();
    saved_tick.reset();

    next_image.reset();
    previous_image.reset();
    menu_image.reset();
    save_image.reset();
}

//==============================================================================
void PluginPresetComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x1fffffff));
}

void PluginPresetComponent::resized()
{
    const int w = getWidth();

    name_label->setBounds (96, 8, w - 160, 24);
    next_button->setBounds (w - 64, 8, 24, 24);
    menu_button->setBounds (w - 88, 8, 24, 24);
    save_button->setBounds (w - 32, 8, 24, 24);

    // An empty area leaves the tick where it was.
    saved_tick->setTransformToFit (save_button->getBounds().reduced (4).toFloat(),
                                   juce::RectanglePlacement (juce::RectanglePlacement::fillDestination
                                                             | juce::RectanglePlacement::centred));
}

//==============================================================================
void PluginPresetComponent::set_button_images (juce::DrawableButton& button, const juce::Drawable& drawable)
{
    auto pressed = drawable.createCopy();
    auto over = drawable.createCopy();
    auto normal = drawable.createCopy();

    recolour_drawable (*pressed, icon_colour.withAlpha ((juce::uint8) 0x99));
    recolour_drawable (*over, icon_colour.withAlpha ((juce::uint8) 0xff));
    recolour_drawable (*normal, icon_colour.withAlpha ((juce::uint8) 0xcc));

    button.setImages (normal.get(), over.get(), pressed.get());
}

void PluginPresetComponent::recolour_drawable (juce::Drawable& drawable, juce::Colour colour)
{
    if (auto* path = dynamic_cast<juce::DrawablePath*> (&drawable))
        path->setFill (colour);

    for (auto* child : drawable.getChildren())
        if (auto* child_drawable = dynamic_cast<juce::Drawable*> (child))
            recolour_drawable (*child_drawable, colour);
}

//==============================================================================
void PluginPresetComponent::timerCallback()
{
    const int current = processor.getCurrentProgram();

    if (current != shown_program)
    {
        name_label->setText (preset_name_of (current), juce::dontSendNotification);
        shown_program = current;
    }
}

void PluginPresetComponent::buttonClicked (juce::Button* button)
{
    if (button == next_button.get())
    {
        processor.setCurrentProgram ((processor.getCurrentProgram() + 1) % processor.getNumPrograms());
        name_label->setText (preset_name_of (processor.getCurrentProgram()), juce::dontSendNotification);
    }
    else if (button == previous_button.get())
    {
        int program = processor.getCurrentProgram() - 1;

        if (program < 0)
            program = processor.getNumPrograms() - 1;

        processor.setCurrentProgram (program);
        name_label->setText (preset_name_of (processor.getCurrentProgram()), juce::dontSendNotification);
    }
    else if (button == save_button.get())
    {
        auto dialog = std::make_unique<PresetSaveDialog> (this, preset_name_of (processor.getCurrentProgram()));
        juce::CallOutBox::launchAsynchronously (std::move (dialog), save_button->getScreenBounds(), nullptr);
    }
    else if (button == menu_button.get())
    {
        // The mean of the bar's own x and y scales, 1 without a transform.
        const auto transform = getTransform();
        const auto scale = (std::abs (transform.mat00) + std::abs (transform.mat11)) / 2.0f;
        const auto options = juce::PopupMenu::Options()
                                 .withTargetComponent (name_label.get())
                                 .withMinimumWidth ((int) ((float) name_label->getWidth() * scale));

        // Bound to this bar: a bar that is gone when the menu closes gets no call.
        make_preset_menu().showMenuAsync (options, juce::ModalCallbackFunction::forComponent (menuCallback, this));
    }
}

juce::String PluginPresetComponent::preset_name_of (int program)
{
    // Without preset files the processor still names its one program, for
    // hosts that refuse an unnamed one; the bar has no preset to show or to
    // propose then. The store is asked after the processor, whose call has
    // just rescanned a stale list, so both answers come from the same scan.
    const auto name = processor.getProgramName (program);
    return PresetManager::getInstance()->list_presets().isEmpty() ? juce::String() : name;
}

juce::PopupMenu PluginPresetComponent::make_preset_menu()
{
    // Without preset files the one program is still named, for hosts; the
    // menu asks the store, so it offers "No Presets" then.
    juce::StringArray names;

    if (! PresetManager::getInstance()->list_presets().isEmpty())
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            names.add (processor.getProgramName (i));

    return PresetManager::build_preset_menu (names);
}

void PluginPresetComponent::menuCallback (int returnValue, PluginPresetComponent* This)
{
    // The framework calls with no bar when the bar went while the menu was open.
    if (This == nullptr)
        return;

    if (returnValue > 0)
    {
        VQ_ASSERT (returnValue <= This->processor.getNumPrograms());
        This->processor.setCurrentProgram (returnValue - 1);
    }

    std::cerr << "Menu-Item: " << returnValue << std::endl;
}

//==============================================================================
void PluginPresetComponent::preset_save_requested (const juce::String& name)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (PresetManager::getInstance()->save_preset (name, state))
    {
        saved_tick->setAlpha (1.0f);
        animator.animateComponent (saved_tick.get(), saved_tick->getBounds(), 0.0f, 1000, false, 1.0, 1.0);
        return;
    }

    // A tick still fading from an earlier save would read as this one's.
    animator.cancelAnimation (saved_tick.get(), false);
    saved_tick->setAlpha (0.0f);
    vq::show_warning_box ("Failed to save preset", name);
}
