// The report box: a report whose text names the product opens one warning box;
// the answer decides whether later reports are still sent and shown. The
// "don't show again" state is process-wide and never turns back, so each case
// needs a fresh process (ctest runs every case in one of its own).

#include "vq_debugging/Logger.h"
#include "vq_debugging/Raven_juce.h"
#include "support/ReportServer.h"
#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using quorvane_test::ReportServer;
using quorvane_test::StreamCapture;

// External linkage and out of line, so that its name is in the back-trace.
__attribute__ ((noinline)) void fail_naming_the_product()
{
    VQ_ASSERT (std::string ("Quorvane").empty());
}

namespace
{
const int generous_ms = 30000;

std::vector<juce::AlertWindow*> open_boxes()
{
    std::vector<juce::AlertWindow*> boxes;

    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            boxes.push_back (box);

    return boxes;
}

juce::TextButton* button_of (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == text)
                return button;

    return nullptr;
}

juce::StringArray button_texts (juce::AlertWindow& box)
{
    juce::StringArray texts;

    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());

    return texts;
}

void report (const juce::String& title, const juce::String& text)
{
    vq::show_report (title, text, std::runtime_error (text.toStdString()));
}

bool one_box_opens()
{
    return quorvane_test::pump_until ([] { return open_boxes().size() == 1; }, generous_ms);
}

/** Waits until the box is gone and its answer has been taken. */
bool box_closes()
{
    return quorvane_test::pump_until ([] { return open_boxes().empty() && ! vq::detail::is_report_box_open(); },
                                      generous_ms);
}

/** True when no box is open once everything posted so far has been handled. */
bool no_box_opens()
{
    return quorvane_test::drain_message_queue (generous_ms) && open_boxes().empty();
}

class ReportBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (vq::dont_show_again)
            GTEST_SKIP() << "reports were switched off earlier in this process; run each case on its own";

        ASSERT_TRUE (server.problem().isEmpty()) << server.problem();
        server.point_reporter_here();
    }

    void TearDown() override
    {
        for (auto* box : open_boxes())
            box->exitModalState (0);

        EXPECT_TRUE (box_closes());
        vq::Raven_juce::finish_pending_reports();
        vq::Logger::getInstance()->set_raven (nullptr);
    }

    ReportServer server;
};

//==============================================================================
TEST_F (ReportBox, OneBoxWithTitleAndButtonsWhatComesMeanwhileIsPrinted)
{
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    fail_naming_the_product();
    ASSERT_TRUE (one_box_opens());
    EXPECT_EQ (log.text(), "") << "a report shown in the box is not printed";

    auto& box = *open_boxes().front();
    EXPECT_EQ (box.getName(), "**** FAILED ASSERTION ****");
    EXPECT_EQ (box.getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (button_texts (box), juce::StringArray ({ "Ok", "dont't show again" }));
    EXPECT_TRUE (box.isCurrentlyModal());

    // The message is the report's text (as far as the framework's box shows it).
    const auto text = quorvane_test::text_of_report (err.text(), "**** FAILED ASSERTION ****");
    ASSERT_TRUE (text.isNotEmpty()) << err.text();
    EXPECT_EQ (box.getDescription(), box.getName() + ". " + text.substring (0, 2048));

    report ("second report", "Quorvane, while the box is open\n");
    EXPECT_EQ (log.text(), "***** second report *****\nQuorvane, while the box is open\n\n");
    EXPECT_TRUE (quorvane_test::drain_message_queue (generous_ms));
    EXPECT_EQ (open_boxes().size(), 1u);

    // Both were sent, the shown one and the printed one.
    EXPECT_TRUE (server.wait_for_requests (2));
}

TEST_F (ReportBox, ProductNameInLowerCaseOnlyIsPrinted)
{
    StreamCapture log (StreamCapture::Stream::log);

    report ("lower case", "made by quorvane\n");

    EXPECT_EQ (log.text(), "***** lower case *****\nmade by quorvane\n\n");
    EXPECT_TRUE (no_box_opens());
    EXPECT_TRUE (server.wait_for_requests (1));
}

//==============================================================================
struct AnswerCase
{
    const char* name;
    void (*answer) (juce::AlertWindow&);
    bool stops_reports;
};

void PrintTo (const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ReportBoxAnswer : public ReportBox, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P (ReportBoxAnswer, DecidesAboutLaterReports)
{
    report ("first report", "Quorvane first\n");
    ASSERT_TRUE (one_box_opens());

    GetParam().answer (*open_boxes().front());
    ASSERT_TRUE (box_closes());
    EXPECT_EQ (vq::dont_show_again.load(), GetParam().stops_reports);

    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);
    fail_naming_the_product();

    // The error stream gets every report, also one that is no longer sent or shown.
    EXPECT_EQ (err.text().rfind ("**** FAILED ASSERTION ****expression:std::string (\"Quorvane\").empty()\n", 0), 0u)
        << err.text();

    if (GetParam().stops_reports)
    {
        EXPECT_TRUE (no_box_opens());
        EXPECT_EQ (log.text(), "");
        vq::Raven_juce::finish_pending_reports();
        EXPECT_EQ (server.requests().size(), 1u) << "a report was sent after the user switched them off";
    }
    else
    {
        EXPECT_TRUE (one_box_opens());
        EXPECT_TRUE (server.wait_for_requests (2));
    }
}

void click (juce::AlertWindow& box, const char* text)
{
    auto* button = button_of (box, text);
    ASSERT_NE (button, nullptr) << text;
    button->triggerClick();
}

/** A key that reaches the box (its own handler takes the buttons' shortcuts). */
void press (juce::Component& box, int key_code)
{
    EXPECT_TRUE (box.keyPressed (juce::KeyPress (key_code)));
}

INSTANTIATE_TEST_SUITE_P (Cases, ReportBoxAnswer, ::testing::Values (
    AnswerCase { "ok_button", [] (juce::AlertWindow& b) { click (b, "Ok"); }, false },
    AnswerCase { "return_key", [] (juce::AlertWindow& b) { press (b, juce::KeyPress::returnKey); }, false },
    AnswerCase { "dont_show_again_button", [] (juce::AlertWindow& b) { click (b, "dont't show again"); }, true },
    AnswerCase { "escape_key", [] (juce::AlertWindow& b) { press (b, juce::KeyPress::escapeKey); }, true },
    AnswerCase { "closed", [] (juce::AlertWindow& b) { b.exitModalState (0); }, true }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
