// Boxes on a desktop: a box with the same title and message as one still open
// is not stacked on top of it; its text goes to the standard error stream.

#include "vq_debugging/MessageBoxes.h"
#include "support/ProcessorFixtures.h"
#include "support/ReportServer.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

using quorvane_test::alert_windows_titled;
using quorvane_test::drain_message_queue;
using quorvane_test::StreamCapture;

namespace
{
std::string framed (const std::string& title, const std::string& text)
{
    return "***** " + title + " *****\n" + text + "\n";
}

int count_titled (const juce::String& title)
{
    return alert_windows_titled (title).size();
}

void close_every_box()
{
    quorvane_test::dismiss_alert_windows();
    EXPECT_TRUE (quorvane_test::pump_until ([] { return vq::detail::num_open_boxes() == 0; }, 30000));
}

TEST (MessageBoxes, TheDesktopHasADisplay)
{
    EXPECT_TRUE (vq::desktop_has_display());
}

TEST (MessageBoxes, ARepeatWhileTheSameBoxIsOpenIsPrintedOnly)
{
    StreamCapture log (StreamCapture::Stream::log);

    vq::show_warning_box ("Failed to load state", "first");
    vq::show_warning_box ("Failed to load state", "first");
    std::thread ([] { vq::show_warning_box ("Failed to load state", "first"); }).join();
    ASSERT_TRUE (drain_message_queue());

    EXPECT_EQ (count_titled ("Failed to load state"), 1);
    EXPECT_EQ (log.text(), framed ("Failed to load state", "first") + framed ("Failed to load state", "first"));

    // Another message, or another title, is another box.
    vq::show_warning_box ("Failed to load state", "second");
    vq::show_warning_box ("Failed to save preset", "first");
    ASSERT_TRUE (drain_message_queue());
    EXPECT_EQ (count_titled ("Failed to load state"), 2);
    EXPECT_EQ (count_titled ("Failed to save preset"), 1);
    EXPECT_EQ (vq::detail::num_open_boxes(), 3u);

    close_every_box();

    // Once closed, the same box opens again.
    const auto printed = log.text();
    vq::show_warning_box ("Failed to load state", "first");
    ASSERT_TRUE (drain_message_queue());
    EXPECT_EQ (count_titled ("Failed to load state"), 1);
    EXPECT_EQ (log.text(), printed);

    close_every_box();
}

TEST (MessageBoxes, ManyRepeatsMakeOneWindow)
{
    StreamCapture log (StreamCapture::Stream::log);

    for (int i = 0; i < 200; ++i)
        vq::show_warning_box ("Failed to load state", "The given data does not appear to be valid XML.");

    ASSERT_TRUE (drain_message_queue());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 1);

    close_every_box();
}

TEST (MessageBoxes, AnUnpostableBoxIsPrintedAtOnce)
{
    StreamCapture log (StreamCapture::Stream::log);
    bool opened = false, not_shown = false;

    // Once the message loop has been told to quit, nothing more can be posted to it.
    juce::MessageManager::getInstance()->stopDispatchLoop();

    EXPECT_FALSE (vq::post_box ("title", "text", [&] (auto) { opened = true; }, [&] { not_shown = true; }));
    EXPECT_EQ (log.text(), framed ("title", "text"));
    EXPECT_FALSE (opened);
    EXPECT_FALSE (not_shown);
}
} // namespace
