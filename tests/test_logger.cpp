// The diagnostics channel without a server: the report texts on the standard
// streams, the assertion's continuation, and the log file the logger keeps.
// The release and sanitizer builds define NDEBUG, so every assertion test here
// also shows that VQ_ASSERT stays active where the standard assert is off.

#include "vq_debugging/Logger.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <typeinfo>

using quorvane_test::StreamCapture;

int stored_base = 0;
int line_of_assert = 0;

// Shaped like a setter of the display: checks its argument and stores it all
// the same. Out of line with external linkage, so the back-trace names it.
__attribute__ ((noinline)) void set_log_base (int base)
{
    VQ_ASSERT (base == 2 || base == 10); line_of_assert = __LINE__;
    stored_base = base;
}

namespace
{
const std::string assertion_title = "**** FAILED ASSERTION ****";
const std::string apology = "We're very sorry for your inconvenience.\nPlease be so kind and report this to us.\n";


std::string log_text()
{
    return vq::Logger::get_log_file().loadFileAsString().toStdString();
}

/** Reports without the product name go framed to the standard log stream. */
void expect_framed (const std::string& clog_text, const std::string& title, const std::string& text)
{
    if (juce::String (text).contains ("Quorvane"))
    {
        ADD_FAILURE() << "this report names the product (is the source path under a folder 'Quorvane'?)";
        return;
    }

    EXPECT_EQ (clog_text, "***** " + title + " *****\n" + text + "\n");
}

//==============================================================================
struct BaseCase
{
    int base;
    bool reported;
};

class Assertion : public ::testing::TestWithParam<BaseCase> {};

TEST_P (Assertion, ReportsAndGoesOnWithTheNextStatement)
{
    const auto [base, reported] = GetParam();
    const auto log_before = log_text();

    std::string err_text, log_stream_text;
    {
        StreamCapture err (StreamCapture::Stream::err);
        StreamCapture log (StreamCapture::Stream::log);
        stored_base = 0;
        set_log_base (base);
        err_text = err.text();
        log_stream_text = log.text();
    }

    EXPECT_EQ (stored_base, base);

    if (! reported)
    {
        EXPECT_EQ (err_text, "");
        EXPECT_EQ (log_stream_text, "");
        EXPECT_EQ (log_text(), log_before);
        return;
    }

    // The title runs straight into the first text line.
    const std::string head = assertion_title
                           + "expression:base == 2 || base == 10\n"
                           + "file: " + __FILE__ + "\n"
                           + "line: " + std::to_string (line_of_assert) + "\n"
                           + "function: set_log_base\n"
                           + "\n"
                           + "stack trace: \n";

    ASSERT_EQ (err_text.substr (0, head.size()), head);
    ASSERT_GE (err_text.size(), head.size() + apology.size());
    EXPECT_EQ (err_text.substr (err_text.size() - apology.size()), apology);

    // The back-trace: frame lines, each ended by CR LF, then one more LF.
    const auto trace = err_text.substr (head.size(), err_text.size() - head.size() - apology.size());
    EXPECT_TRUE (std::regex_match (trace, std::regex ("([^\r\n]+\r\n)+\n"))) << trace;
    EXPECT_NE (trace.find ("set_log_base"), std::string::npos) << "the back-trace is not the reporting thread's";

    expect_framed (log_stream_text, assertion_title, err_text.substr (assertion_title.size()));

    // The framework's one line is the only trace in the log file.
    const auto log_after = log_text();
    ASSERT_EQ (log_after.substr (0, log_before.size()), log_before);
    EXPECT_TRUE (std::regex_match (log_after.substr (log_before.size()),
                                   std::regex ("JUCE Assertion failure in Logger\\.cpp:[0-9]+\r\n")))
        << log_after.substr (log_before.size());
}

INSTANTIATE_TEST_SUITE_P (Cases, Assertion, ::testing::Values (BaseCase { 7, true }, BaseCase { 2, false }, BaseCase { 10, false }),
                          [] (const auto& info) { return "base_" + std::to_string (info.param.base); });

TEST (AssertionText, BacktraceBeginsWithTwoFramesOfTheReportingCode)
{
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);
    set_log_base (3);

    const auto text = juce::String (err.text()).fromFirstOccurrenceOf ("stack trace: \n", false, false);
    juce::StringArray frames;
    frames.addTokens (text.upToFirstOccurrenceOf ("\n\n", false, false), "\n", "");

    // The frames of the reporting code (the framework's back-trace and the
    // report, whose names the product's hidden symbols do not show, and under
    // a sanitizer its interceptor of the back-trace call), which the product
    // test leaves out; the next one is the caller's.
    const int own = vq::detail::reporting_frames;
    ASSERT_GE (frames.size(), own + 1);
    for (int i = 0; i < own; ++i)
        EXPECT_FALSE (frames[i].contains ("set_log_base")) << frames[i];
    EXPECT_TRUE (frames[own].contains ("set_log_base")) << frames[own];
}

//==============================================================================
struct ProductCase
{
    const char* name;
    std::string text;
    bool concerns_the_product;
};

void PrintTo (const ProductCase& c, std::ostream* os) { *os << c.name; }

std::string assertion_text (const std::string& file, const std::vector<std::string>& frame_modules)
{
    std::string text = "expression:false\nfile: " + file + "\nline: 1\nfunction: f\n\nstack trace: \n";
    // The cases name the two frames of the back-trace and the report first; a
    // sanitizer build's interceptor of the back-trace call stands before them.
    if (! frame_modules.empty())
        for (int i = 2; i < vq::detail::reporting_frames; ++i)
            text += "/usr/lib/x86_64-linux-gnu/libasan.so.8(+0x1f2e) [0x7f0000001f2e]\r\n";
    for (const auto& module : frame_modules)
        text += module + "(+0x1f2e) [0x7f0000001f2e]\r\n";
    return text + "\n" + apology;
}

const std::string module = "/plugins/Quorvane.vst3/Contents/x86_64-linux/Quorvane.so";

class ProductTest : public ::testing::TestWithParam<ProductCase> {};

TEST_P (ProductTest, CountsNoFrameOfTheReportingCode)
{
    EXPECT_EQ (vq::detail::concerns_the_product (GetParam().text), GetParam().concerns_the_product);
}

INSTANTIATE_TEST_SUITE_P (Cases, ProductTest, ::testing::Values (
    ProductCase { "only_the_reporting_frames_in_the_module", assertion_text ("/src/host.cpp", { module, module, "/usr/bin/host", "/usr/bin/host" }), false },
    ProductCase { "a_frame_of_the_module_below_them", assertion_text ("/src/host.cpp", { module, module, "/usr/bin/host", module }), true },
    ProductCase { "the_caller_in_the_module", assertion_text ("/src/host.cpp", { module, module, module }), true },
    ProductCase { "a_source_path_naming_the_product", assertion_text ("/src/Quorvane/Source/a.cpp", { "/usr/bin/host", "/usr/bin/host" }), true },
    ProductCase { "a_short_backtrace", assertion_text ("/src/host.cpp", { module }), false },
    ProductCase { "no_backtrace", assertion_text ("/src/host.cpp", {}), false },
    ProductCase { "an_exception_naming_the_product", "type:St13runtime_error\nwhat: Quorvane\n\nstack trace: \n\n" + apology, true },
    ProductCase { "the_crash_report", "type:St13runtime_error\nwhat: Unknown exception type.\n\nstack trace: \n\n" + apology, false },
    ProductCase { "a_text_without_a_backtrace_section", "made by Quorvane\n", true },
    ProductCase { "lower_case_only", "made by quorvane\n", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AssertionText, KeepsUtf8)
{
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);
    const auto log_before = log_text();

    VQ_ASSERT (std::string ("Größe").empty());

    EXPECT_EQ (err.text().rfind (assertion_title + "expression:std::string (\"Größe\").empty()\n", 0), 0u) << err.text();
    EXPECT_EQ (juce::String (log_text()).fromFirstOccurrenceOf (juce::String (log_before), false, false).upToFirstOccurrenceOf (":", false, false),
               "JUCE Assertion failure in Logger.cpp")
        << "the framework complained about the text";
}

TEST (UnhandledExceptionReport, TextWithoutBacktrace)
{
    StreamCapture err (StreamCapture::Stream::err);
    StreamCapture log (StreamCapture::Stream::log);

    vq::report_unhandled_exception (std::out_of_range ("index 3 of 2 \xc3\xa4"));

    const std::string title = "**** UNHANDLED EXCEPTION ****";
    const std::string text = std::string ("type:") + typeid (std::out_of_range).name() + "\n"
                           + "what: index 3 of 2 \xc3\xa4\n"
                           + "\n"
                           + "stack trace: \n"
                           + "\n"
                           + apology;

    EXPECT_EQ (err.text(), title + text);
    expect_framed (log.text(), title, text);
}

//==============================================================================
// The file logger's header: an empty line, 58 asterisks, the welcome text and
// the start time, each ended by CR LF, then an empty line; the logger's own
// "Logging to:" line follows.
const std::regex header_pattern ("\r\n\\*{58}\r\n================Quorvane================\r\n"
                                 "Log started: [0-9]{1,2} [A-Za-z]+ [0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2}[ap]m\r\n"
                                 "\r\n"
                                 "Logging to:([^\r\n]*)\r\n");

std::string recreate_logger()
{
    vq::Logger::deleteInstance();
    EXPECT_NE (vq::Logger::getInstance(), nullptr);
    return log_text();
}

TEST (LogFile, HeaderAndSecondHeaderAfterTheLoggerIsMadeAgain)
{
    const auto file = vq::Logger::get_log_file();
    EXPECT_EQ (file.getFullPathName(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Quorvane/Quorvane.log").getFullPathName());

    vq::Logger::deleteInstance();
    ASSERT_TRUE (file.deleteFile());

    const auto first = recreate_logger();
    std::smatch m;
    ASSERT_TRUE (std::regex_match (first, m, header_pattern)) << first;
    EXPECT_EQ (m[1].str(), file.getFullPathName().toStdString());

    juce::Logger::writeToLog ("a line of the framework");
    const auto with_line = first + "a line of the framework\r\n";
    EXPECT_EQ (log_text(), with_line);

    const auto second = recreate_logger();
    ASSERT_EQ (second.substr (0, with_line.size()), with_line);
    EXPECT_TRUE (std::regex_match (second.substr (with_line.size()), header_pattern)) << second;
}

TEST (LogFile, LongFileIsTrimmedToItsTail)
{
    const auto file = vq::Logger::get_log_file();
    vq::Logger::deleteInstance();

    // Numbered lines of an odd length, so the cut falls inside a line.
    std::string old_text;
    for (int i = 0; old_text.size() < 200000; ++i)
        old_text += "old line " + std::to_string (i) + " of the previous session\r\n";
    ASSERT_TRUE (file.replaceWithData (old_text.data(), old_text.size()));

    const auto trimmed = recreate_logger();

    // The tail of 131072 bytes, from its first line break on; the framework
    // keeps that break's first character.
    const auto tail = old_text.substr (old_text.size() - 131072);
    const auto kept = tail.substr (tail.find_first_of ("\r\n"));
    ASSERT_EQ (trimmed.substr (0, kept.size()), kept);
    EXPECT_TRUE (std::regex_match (trimmed.substr (kept.size()), header_pattern)) << trimmed.substr (kept.size());
}

TEST (LogFile, NoWritableFolderCostsOnlyTheLog)
{
    // A home whose application-data folder is a plain file: nothing can be made there.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    const auto home = juce::File (previous).getChildFile ("unwritable-home");
    const auto blocker = home.getChildFile (".config");
    ASSERT_TRUE (home.createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("a plain file"));
    const auto previous_config = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", blocker.getFullPathName().toRawUTF8(), 1);

    vq::Logger::deleteInstance();
    auto* logger = vq::Logger::getInstance();
    ASSERT_NE (logger, nullptr);
    EXPECT_TRUE (logger->is_installed());
    EXPECT_FALSE (vq::Logger::get_log_file().exists());

    juce::Logger::writeToLog ("a line that has nowhere to go");

    std::string err_text, log_stream_text;
    {
        StreamCapture err (StreamCapture::Stream::err);
        StreamCapture log (StreamCapture::Stream::log);
        set_log_base (5);
        err_text = err.text();
        log_stream_text = log.text();
    }

    EXPECT_EQ (err_text.rfind (assertion_title + "expression:base == 2 || base == 10\n", 0), 0u) << err_text;
    expect_framed (log_stream_text, assertion_title, err_text.substr (assertion_title.size()));
    EXPECT_EQ (blocker.loadFileAsString(), "a plain file");

    ::setenv ("HOME", previous.toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", previous_config.toRawUTF8(), 1);
    vq::Logger::deleteInstance();
    EXPECT_NE (vq::Logger::getInstance(), nullptr);
    EXPECT_TRUE (vq::Logger::get_log_file().existsAsFile());
}

TEST (LogFile, SecondInstallOnlyWarns)
{
    const auto before = log_text();
    StreamCapture err (StreamCapture::Stream::err);

    vq::Logger::getInstance()->install();

    EXPECT_EQ (err.text(), "Warning: Logger already installed!\n");
    EXPECT_EQ (log_text(), before);
    EXPECT_TRUE (vq::Logger::getInstance()->is_installed());
}
} // namespace

namespace
{
TEST (ReportBoxUnavailable, ReportIsPrintedInstead)
{
    // Once the message loop has been told to quit, nothing more can be posted to it.
    juce::MessageManager::getInstance()->stopDispatchLoop();
    StreamCapture log (StreamCapture::Stream::log);

    for (int i = 0; i < 2; ++i)
    {
        vq::show_report ("title", "Quorvane text\n", std::runtime_error ("x"));
        EXPECT_FALSE (vq::detail::is_report_box_open()) << "report " << i;
    }

    EXPECT_EQ (log.text(), "***** title *****\nQuorvane text\n\n***** title *****\nQuorvane text\n\n");
}
} // namespace
