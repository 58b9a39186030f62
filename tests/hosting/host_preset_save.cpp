// End to end: the built Quorvane.vst3 in the framework's VST3 host with its
// editor on screen; the user clicks the preset bar's save button, types a
// name with slashes into the call-out dialog and clicks "save", all as real
// X input. The preset lands below the user's presets folder and the next
// instance a host loads lists it as a program that loads those settings.

#include "support/ComponentState.h"
#include "support/PluginHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <utility>

using namespace quorvane_host;

namespace
{
    constexpr double sample_rate = 48000.0;
    constexpr int block_size = 512;

    // The save dialog is 320 x 128, inside a call-out box with an equal
    // border on every side (the look-and-feel's).
    constexpr int dialog_width = 320, dialog_height = 128;
    const juce::Point<int> name_field_in_dialog (160, 76), save_button_in_dialog (237, 108);

    /** Synthetic input on the test's display, as a user's mouse and keyboard. */
    class Input
    {
    public:
        Input() : display (XOpenDisplay (nullptr)) {}
        ~Input() { if (display != nullptr) XCloseDisplay (display); }

        bool is_open() const { return display != nullptr; }

        void click (juce::Point<int> at)
        {
            XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
            settle();
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            settle();
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            settle();
        }

        void key (KeySym symbol, bool shift = false, bool control = false)
        {
            const auto code = XKeysymToKeycode (display, symbol);
            const auto shift_code = XKeysymToKeycode (display, XK_Shift_L);
            const auto control_code = XKeysymToKeycode (display, XK_Control_L);

            if (control) XTestFakeKeyEvent (display, control_code, True, CurrentTime);
            if (shift) XTestFakeKeyEvent (display, shift_code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, True, CurrentTime);
            XTestFakeKeyEvent (display, code, False, CurrentTime);
            if (shift) XTestFakeKeyEvent (display, shift_code, False, CurrentTime);
            if (control) XTestFakeKeyEvent (display, control_code, False, CurrentTime);
            settle();
        }

        void type (const juce::String& text)
        {
            for (auto c : text)
            {
                if (c == '/')
                    key (XK_slash);
                else
                    key ((KeySym) juce::CharacterFunctions::toLowerCase (c), juce::CharacterFunctions::isUpperCase (c));
            }
        }

        /** Where a top-level window is mapped that holds a width x height
            area inside an equal border, with the border. */
        std::optional<std::pair<juce::Rectangle<int>, int>> find_window_around (int width, int height)
        {
            Window root_return = 0, parent_return = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            std::optional<std::pair<juce::Rectangle<int>, int>> found;

            if (XQueryTree (display, DefaultRootWindow (display), &root_return, &parent_return, &children, &count) == 0)
                return found;

            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes {};
                if (XGetWindowAttributes (display, children[i], &attributes) != 0
                    && attributes.map_state == IsViewable
                    && attributes.width - width == attributes.height - height
                    && (attributes.width - width) % 2 == 0 && attributes.width >= width)
                    found = std::pair { juce::Rectangle<int> (attributes.x, attributes.y, attributes.width, attributes.height),
                                        (attributes.width - width) / 2 };
            }

            if (children != nullptr)
                XFree (children);

            return found;
        }

    private:
        void settle()
        {
            XFlush (display);
            pump_messages (60);
        }

        Display* display;
    };


    /** Blocks on an audio thread of their own, as a host plays them, while
        the message loop runs. */
    void play_blocks (juce::AudioPluginInstance& plugin, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            std::thread audio ([&plugin]
            {
                juce::AudioBuffer<float> buffer (2, block_size);
                juce::MidiBuffer midi;
                buffer.clear();
                plugin.processBlock (buffer, midi);
            });
            audio.join();
            pump_messages (50);
        }
    }

    /** The plug-in's own state, as the host's state of the instance holds it. */
    juce::String component_state_of (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock host_state;
        plugin.getStateInformation (host_state);

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (host_state.getData(), (int) host_state.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
            {
                juce::MemoryBlock bytes;
                if (bytes.fromBase64Encoding (component->getAllSubText()))
                    return bytes.toString();
            }

        return {};
    }

    const juce::File user_presets = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                        .getChildFile ("Quorvane").getChildFile ("Presets");
} // namespace

TEST (HostingPresetSave, ASaveFromTheBarLandsInSubFoldersAndTheNextInstanceListsItAsAProgram)
{
    if (ran_on_a_private_display())
        return;

    // Two presets there already (a host sees programs only when there are
    // at least two), so the saved one is the third program.
    for (auto [name, max_db] : { std::pair { "Ambient", "-60" }, std::pair { "Bright", "-30" } })
    {
        const auto file = user_presets.getChildFile (juce::String (name) + ".preset");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvaneState>\r\n")
                                           + "  <PARAM id=\"maxDb\" value=\"" + max_db + "\"/>\r\n</QuorvaneState>\r\n"));
    }

    Input input;
    ASSERT_TRUE (input.is_open());

    juce::String error;
    auto plugin = load_quorvane (sample_rate, block_size, &error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (sample_rate, block_size);
    ASSERT_EQ (plugin->getNumPrograms(), 2);
    ASSERT_EQ (plugin->getProgramName (1), "Bright");

    // The settings to save.
    auto* max_db = find_parameter (*plugin, "maxDb");
    ASSERT_NE (max_db, nullptr);
    max_db->setValueNotifyingHost (max_db->getValueForText ("-21"));
    play_blocks (*plugin, 4);
    ASSERT_EQ (max_db->getCurrentValueAsText(), "-21.00 dB");

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    juce::Component window ("host window");
    window.setBounds (60, 50, editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (false);
    pump_messages (800);
    ASSERT_EQ (editor->getWidth(), 872);

    // The save button: the bar spans the editor's width less 48, the button
    // sits 32 from the bar's right end.
    const auto origin = editor->getScreenPosition();
    input.click (origin + juce::Point<int> (872 - 48 - 32 + 12, 8 + 12));

    std::optional<std::pair<juce::Rectangle<int>, int>> box;
    ASSERT_TRUE (pump_until ([&] { return (box = input.find_window_around (dialog_width, dialog_height)).has_value(); },
                             10000))
        << "no call-out box opened";

    const auto [box_bounds, border] = *box;
    const auto dialog = box_bounds.getPosition() + juce::Point<int> (border, border);
    input.click (dialog + name_field_in_dialog);
    input.key (XK_a, false, true);
    input.type ("Live/Drums/Kick");
    pump_messages (300);
    input.click (dialog + save_button_in_dialog);

    const auto file = user_presets.getChildFile ("Live").getChildFile ("Drums").getChildFile ("Kick.preset");
    ASSERT_TRUE (pump_until ([&] { return file.existsAsFile(); }, 10000)) << "nothing saved at " << file.getFullPathName();
    EXPECT_TRUE (pump_until ([&] { return ! input.find_window_around (dialog_width, dialog_height).has_value(); }, 5000))
        << "the call-out box stayed open";
    EXPECT_TRUE (file.loadFileAsString().contains ("<QuorvaneState>")) << file.loadFileAsString();

    keep_modules_loaded();
    plugin->editorBeingDeleted (editor.get());
    editor.reset();

    // A second later (the store rescans at most once a second) a host that
    // loads the plug-in sees the saved preset as a program.
    pump_messages (1200);
    auto next = load_quorvane (sample_rate, block_size, &error);
    ASSERT_NE (next, nullptr) << error;
    next->prepareToPlay (sample_rate, block_size);
    ASSERT_EQ (next->getNumPrograms(), 3);
    EXPECT_EQ (next->getProgramName (0), "Ambient");
    EXPECT_EQ (next->getProgramName (1), "Bright");
    EXPECT_EQ (next->getProgramName (2), "Live/Drums/Kick");

    next->setCurrentProgram (2);
    play_blocks (*next, 4);
    EXPECT_EQ (next->getCurrentProgram(), 2);
    // The settings that program carries are the instance's state now. (The
    // host's own copy of the parameters follows later, on its restart.)
    const auto state = component_state_of (*next);
    EXPECT_TRUE (state.contains ("<PARAM id=\"maxDb\" value=\"-21.0\"/>")) << state;

    next->releaseResources();
    plugin->releaseResources();
}
