// Boxes on a machine without a desktop (run with DISPLAY unset): every box of
// the product, raised from the message thread or any other, makes no window
// and leaves its text framed on the standard error stream instead.

#include "PluginProcessor.h"
#include "vq_debugging/Logger.h"
#include "vq_debugging/MessageBoxes.h"
#include "support/GLTestSupport.h"
#include "support/ReportServer.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <thread>

using quorvane_test::StreamCapture;

namespace
{
// Builds the exact text a box is expected to leave on the log stream. For example, framed ("a
// title", "a message") gives "***** a title *****\na message\n". A text that already ends in a
// newline, as report_text does, ends with two.
std::string framed (const std::string& title, const std::string& text)
{
    return "***** " + title + " *****\n" + text + "\n";
}

// Every test here runs under SetUp's skip and TearDown's checks. A box that leaves a window, an
// open-box count or the report flag behind fails the test that raised it.
class NoDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (vq::desktop_has_display())
            GTEST_SKIP() << "the framework found a display although DISPLAY is unset (an X server on :0?)";
    }

    void TearDown() override
    {
        // Draining comes first, so work that a box posted to the message queue has run before the
        // window and box counts are read.
        EXPECT_TRUE (quorvane_test::drain_message_queue());
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0) << "a window was made";
        EXPECT_EQ (vq::detail::num_open_boxes(), 0u);
        EXPECT_FALSE (vq::detail::is_report_box_open());
    }
};

TEST_F (NoDisplay, TheFrameworkAgreesThatThereIsNoDisplay)
{
    EXPECT_TRUE (juce::Desktop::getInstance().isHeadless());
}

//==============================================================================
struct BoxCase
{
    const char* name;
    // A plain function pointer, so only lambdas that capture nothing can fill it, as every case
    // below does.
    void (*raise)();
    std::string title, text;
};

// Makes the test framework print a failing case by its name alone, not as the bytes of the struct.
void PrintTo (const BoxCase& c, std::ostream* os) { *os << c.name; }

// The join makes the raise return only once the other thread has made its call. Anything that call
// posts to the message thread still needs the test's drain.
void on_another_thread (void (*f)())
{
    std::thread t (f);
    t.join();
}

void load_garbage_state()
{
    QuorvaneAudioProcessor processor;
    const char garbage[] = "\x01\x02 not a state \xff";
    // The size passed includes the array's terminating null.
    processor.setStateInformation (garbage, (int) sizeof (garbage));
}

const std::string report_text = "Quorvane failed somewhere\n";

void report_naming_the_product()
{
    vq::show_report ("**** FAILED ASSERTION ****", report_text, std::runtime_error (report_text));
}

class EveryBox : public NoDisplay, public ::testing::WithParamInterface<BoxCase> {};

TEST_P (EveryBox, GoesFramedToStandardErrorAndMakesNoWindow)
{
    const auto& c = GetParam();
    // Both streams are captured while the box is raised, but only the log's text is compared.
    StreamCapture log (StreamCapture::Stream::log);
    StreamCapture err (StreamCapture::Stream::err);

    c.raise();
    ASSERT_TRUE (quorvane_test::drain_message_queue());

    // The whole captured text must be exactly one frame, so a box printed twice, or not at all,
    // fails.
    EXPECT_EQ (log.text(), framed (c.title, c.text));
}

INSTANTIATE_TEST_SUITE_P (Cases, EveryBox, ::testing::Values (
    BoxCase { "warning_box", [] { vq::show_warning_box ("a title", "a message"); }, "a title", "a message" },
    BoxCase { "warning_box_from_another_thread", [] { on_another_thread ([] { vq::show_warning_box ("a title", "a message"); }); },
              "a title", "a message" },
    BoxCase { "state_that_is_not_xml", load_garbage_state,
              "Failed to load state", "The given data does not appear to be valid XML." },
    BoxCase { "state_that_is_not_xml_loaded_on_another_thread", [] { on_another_thread (load_garbage_state); },
              "Failed to load state", "The given data does not appear to be valid XML." },
    BoxCase { "drawing_layer_error", [] { quillet::GLGraphicsTestAccess::report_error ("failed to load shader", "line 3: no"); },
              "failed to load shader", "line 3: no" },
    BoxCase { "report_box", report_naming_the_product, "**** FAILED ASSERTION ****", report_text },
    BoxCase { "report_box_from_another_thread", [] { on_another_thread (report_naming_the_product); },
              "**** FAILED ASSERTION ****", report_text }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (NoDisplay, RepeatsAreEachPrintedAndLaterReportsAreNotShutOut)
{
    StreamCapture log (StreamCapture::Stream::log);

    std::string expected;

    // Three rounds of a warning and then a report must leave six frames, in the order raised. This
    // shows that neither box is printed only once, and that the warning's title does not stop
    // later reports.
    for (int i = 0; i < 3; ++i)
    {
        vq::show_warning_box ("Failed to load state", "again");
        report_naming_the_product();
        // Draining inside each round keeps each round's frames together in the order they were
        // raised.
        ASSERT_TRUE (quorvane_test::drain_message_queue());

        expected += framed ("Failed to load state", "again") + framed ("**** FAILED ASSERTION ****", report_text);
    }

    EXPECT_EQ (log.text(), expected);
}
} // namespace
