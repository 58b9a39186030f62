#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vq
{
/** Posts an asynchronous warning box to the message thread, from any thread;
    never waits for it. An empty button text gives the framework's own. */
void show_warning_box (const juce::String& title,
                       const juce::String& message,
                       const juce::String& button_text = {});

/** Every box of the product goes through here. From any thread: posts to the
    message thread, where `open` is called to make the box, with the function
    the box must call once it has closed. When the desktop has no display, or a
    box with the same title and message is still open, no window is made: the
    text goes framed to the standard error stream and `not_shown` runs instead.
    Answers false when nothing could be posted (no message loop, or it is
    shutting down); the text is then printed framed at once and neither
    function runs. */
bool post_box (const juce::String& title,
               const juce::String& message,
               std::function<void (std::function<void()> closed)> open,
               std::function<void()> not_shown = {});

/** True when the desktop has at least one display with a non-empty area.
    Message thread only; safe to call on a machine without an X server. */
bool desktop_has_display();

/** A box's text where no box can be shown: "***** title *****", a line end,
    the text and a line end, on the standard log stream (standard error). */
void print_framed (const juce::String& title, const juce::String& text);

namespace detail
{
    /** How many boxes are open or being opened. Message thread only. */
    size_t num_open_boxes();
}
} // namespace vq
