// A settings file of a shape that once hung the framework's XML parser, in
// the user's folder or in the all-users folder: the module loads, the file's
// settings fall back as for any unreadable settings file, and the log says
// which file could not be read. One whose document type names an entry that
// is no regular file (a pipe, a device) is read without opening that entry. The module reads its settings once per
// process, and every test here runs in a process of its own (with /opt a
// private folder of its own: run_isolated.sh --private-opt).

#include "support/DamagedStates.h"
#include "support/HostSession.h"
#include "support/PluginHost.h"

#include "../support/HangGuard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane_host;
using quorvane_test::HangGuard;

namespace
{
juce::File user_settings_file()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quorvane/Quorvane.settings");
}

juce::File all_users_settings_file()
{
    return juce::File ("/opt/Quorvane/Quorvane.settings");
}

void write_settings (const juce::File& file, const juce::String& key, const juce::String& value)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    juce::PropertiesFile settings (file, settings_file_options());
    settings.setValue (key, value);
    ASSERT_TRUE (settings.save());
}

void write_preset (const juce::File& file)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuorvaneState/>\r\n"));
}

/** The shape as a settings document: the framework's settings files have a
    root element of their own. */
std::string as_settings (std::string document)
{
    for (size_t at = document.find ("QuorvaneState"); at != std::string::npos; at = document.find ("QuorvaneState", at))
        document.replace (at, 13, "PROPERTIES");
    return document;
}

/** Loads the module; its programs are the presets it found (a host sees
    programs only where there are two or more). */
juce::StringArray programs_of_a_loaded_module()
{
    juce::String error;
    auto p = load_quorvane (48000.0, 512, &error);
    EXPECT_NE (p, nullptr) << error;
    if (p == nullptr)
        return {};

    // A host asks for the programs once the instance is prepared.
    p->prepareToPlay (48000.0, 512);
    juce::StringArray names;
    for (int i = 0; i < p->getNumPrograms(); ++i)
        names.add (p->getProgramName (i));
    return names;
}

/** Settings files are read from a file, so a document type there may name
    another file for its entities: one far longer than any document type (a
    file of zeros beside the settings file, which every damaged one gets) is
    read only so far. */
const std::vector<ParserShape> document_types_naming_endless_files = {
    { "document type read from a long file of zeros",
      "<!DOCTYPE QuorvaneState SYSTEM \"zeros\"><QuorvaneState>&x;</QuorvaneState>" },
    { "parameter entity read from a long file of zeros",
      "<!DOCTYPE QuorvaneState [ <!ENTITY % p SYSTEM \"zeros\"> %p; ]><QuorvaneState>&x;</QuorvaneState>" },
};

void expect_a_private_opt()
{
    ASSERT_TRUE (juce::File ("/opt").isDirectory());
    ASSERT_FALSE (juce::File ("/opt/Quorvane").exists()) << "run with run_isolated.sh --private-opt";
}

class HostingSettingsFiles : public ::testing::TestWithParam<ParserShape>
{
protected:
    void SetUp() override { expect_a_private_opt(); }

    static const ParserShape& shape() { return GetParam(); }

    static void write_damaged (const juce::File& file)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        const auto text = as_settings (shape().document);
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        // Sparse: 4 GB of zeros that take no room on the disk.
        const auto zeros = file.getSiblingFile ("zeros");
        ASSERT_TRUE (zeros.create().wasOk());
        std::filesystem::resize_file (zeros.getFullPathName().toStdString(), std::uintmax_t (1) << 32);
    }

    /** The log names a file below the home folder with "~". */
    static void expect_logged_as_unreadable (const char* as_logged)
    {
        const auto log = quorvane_log_file().loadFileAsString();
        EXPECT_TRUE (log.contains (juce::String ("Settings file could not be read, its settings are left at their defaults: ")
                                   + as_logged + "\r\n"))
            << shape().what << "\nlog:\n" << log;
    }
};

TEST_P (HostingSettingsFiles, ADamagedUserFileFallsBackToTheAllUsersFile)
{
    // The all-users file names a factory library; the user's file, which
    // would be read first, is damaged.
    write_settings (all_users_settings_file(), "FACTORY_LIBRARY_DIRECTORY", "/opt/Library");
    write_preset (juce::File ("/opt/Library/Presets/From All Users.preset"));
    write_preset (juce::File ("/opt/Library/Presets/From All Users 2.preset"));
    write_damaged (user_settings_file());

    EXPECT_EQ (programs_of_a_loaded_module(), juce::StringArray ({ "From All Users", "From All Users 2" })) << shape().what;
    expect_logged_as_unreadable ("~/.config/Quorvane/Quorvane.settings");

    // The damaged file is left as it was.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (user_settings_file().loadFileAsData (bytes));
    const auto text = as_settings (shape().document);
    EXPECT_EQ (bytes, juce::MemoryBlock (text.data(), text.size()));
}

TEST_P (HostingSettingsFiles, ADamagedAllUsersFileFallsBackToTheDefaults)
{
    write_damaged (all_users_settings_file());
    write_preset (juce::File ("/opt/Quorvane/Presets/Default Library.preset"));
    write_preset (juce::File ("/opt/Quorvane/Presets/Default Library 2.preset"));

    EXPECT_EQ (programs_of_a_loaded_module(), juce::StringArray ({ "Default Library", "Default Library 2" })) << shape().what;
    expect_logged_as_unreadable ("/opt/Quorvane/Quorvane.settings");
}

INSTANTIATE_TEST_SUITE_P (Shapes, HostingSettingsFiles, ::testing::ValuesIn (refused_parser_shapes()));
INSTANTIATE_TEST_SUITE_P (EndlessFiles, HostingSettingsFiles, ::testing::ValuesIn (document_types_naming_endless_files));

//==============================================================================
/** What a settings file's document type names, beside the file: a pipe that
    no one writes to held the host's first settings look-up in its open for
    ever, one held open that never sends in its read. */
struct NamedEntry
{
    const char* what;
    const char* declaration;
    bool held_open;
};

void PrintTo (const NamedEntry& entry, std::ostream* out) { *out << entry.what; }

const NamedEntry entries_that_are_no_regular_files[] = {
    { "document type naming a pipe", "<!DOCTYPE PROPERTIES SYSTEM \"pipe\">", false },
    { "document type naming a pipe held open", "<!DOCTYPE PROPERTIES SYSTEM \"pipe\">", true },
    { "parameter entity naming a pipe", "<!DOCTYPE PROPERTIES [ <!ENTITY % p SYSTEM \"pipe\"> %p; ]>", false },
    { "document type naming a device of zeros", "<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">", false },
};

class HostingSettingsDocumentTypes : public ::testing::TestWithParam<NamedEntry>
{
protected:
    void SetUp() override { expect_a_private_opt(); }
};

// Such an entry is never opened and reads as a name of no file: the module
// loads within a bound, and the settings file's own values are read.
TEST_P (HostingSettingsDocumentTypes, AnEntryThatIsNoRegularFileIsNeverOpened)
{
    const auto& entry = GetParam();
    const auto file = user_settings_file();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto pipe = file.getSiblingFile ("pipe").getFullPathName().toStdString();
    ASSERT_EQ (::mkfifo (pipe.c_str(), 0600), 0);
    const int writer = entry.held_open ? ::open (pipe.c_str(), O_RDWR) : -1;
    ASSERT_TRUE (! entry.held_open || writer >= 0);

    ASSERT_TRUE (file.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + entry.declaration
                                       + "\n<PROPERTIES><VALUE name=\"FACTORY_LIBRARY_DIRECTORY\" val=\"/opt/Library\"/>"
                                         "<VALUE name=\"x\" val=\"&e;\"/></PROPERTIES>\n"));
    write_preset (juce::File ("/opt/Library/Presets/Named By The User.preset"));
    write_preset (juce::File ("/opt/Library/Presets/Named By The User 2.preset"));

    juce::StringArray programs;
    {
        const HangGuard guard (std::string ("loading the module with a settings file's ") + entry.what, std::chrono::seconds (60));
        programs = programs_of_a_loaded_module();
    }

    EXPECT_EQ (programs, juce::StringArray ({ "Named By The User", "Named By The User 2" }));
    const auto log = quorvane_log_file().loadFileAsString();
    EXPECT_FALSE (log.contains ("Settings file")) << log;

    if (writer >= 0)
        ::close (writer);
}

INSTANTIATE_TEST_SUITE_P (Entries, HostingSettingsDocumentTypes, ::testing::ValuesIn (entries_that_are_no_regular_files));
} // namespace
