#include "vq_utils/AppProperties.h"
#include "vq_debugging/Logger.h"
#include "presets/PresetManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace juce
{
// Readable failure messages.
void PrintTo (const File& file, std::ostream* os) { *os << file.getFullPathName(); }
} // namespace juce

namespace
{
const char* const factory_key = "FACTORY_LIBRARY_DIRECTORY";

// Writes one key into a settings file the way the product's options store it.
void write_settings (const juce::File& file, const juce::String& key, const juce::String& value)
{
    juce::PropertiesFile settings (file, vq::AppProperties::getInstance()->getStorageParameters());
    settings.setValue (key, value);
    ASSERT_TRUE (settings.save());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GE (bytes.getSize(), 4u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "CPRP")
        << "settings are kept in the compressed binary format";
}

// The all-users folder moved into this test's HOME, so tests running side by
// side never share a settings file.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        common_base.deleteRecursively();
        vq::AppProperties::set_common_data_directory_for_testing (common_base);
        vq::AppProperties::deleteInstance();
    }

    void TearDown() override
    {
        vq::AppProperties::deleteInstance();
        vq::AppProperties::set_common_data_directory_for_testing ({});
        common_base.deleteRecursively();
        vq::AppProperties::settings_file (false).deleteFile();
    }

    const juce::File common_base { "~/all-users" };
};

struct KeyCase
{
    const char* label;
    const char* user_key;   // nullptr: no per-user file
    const char* common_key; // nullptr: no all-users file
    enum { fallback, user, common } expected;
};

TEST_F (Settings, FactoryLibraryRootComesFromTheFilesInOrder)
{
    const juce::String user_root = juce::File ("~/user-root").getFullPathName();
    const juce::String common_root = juce::File ("~/common-root").getFullPathName();

    const KeyCase cases[] = {
        { "in neither file", nullptr, nullptr, KeyCase::fallback },
        { "only for all users", nullptr, factory_key, KeyCase::common },
        { "only for the user", factory_key, nullptr, KeyCase::user },
        { "in both: the user's wins", factory_key, factory_key, KeyCase::user },
        { "user's key in other case", "factory_library_directory", nullptr, KeyCase::fallback },
        { "all-users key in other case", nullptr, "Factory_Library_Directory", KeyCase::fallback },
        { "other case for the user, right for all", "Factory_library_directory", factory_key, KeyCase::common },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        SetUp();

        if (c.user_key != nullptr)
            write_settings (vq::AppProperties::settings_file (false), c.user_key, user_root);

        if (c.common_key != nullptr)
            write_settings (vq::AppProperties::settings_file (true), c.common_key, common_root);

        // The files are read when the settings object opens them: a fresh one.
        vq::AppProperties::deleteInstance();

        const juce::String root = c.expected == KeyCase::user     ? user_root
                                : c.expected == KeyCase::common   ? common_root
                                                                  : vq::user_data_folder (true).getFullPathName();

        EXPECT_EQ (vq::AppProperties::getInstance()->getUserSettings()->getValue (factory_key, "none"),
                   c.expected == KeyCase::fallback ? juce::String ("none") : root);
        EXPECT_EQ (PresetManager::getInstance()->get_presets_folder (true), juce::File (root).getChildFile ("Presets"));

        TearDown();
    }
}

TEST_F (Settings, FactoryPresetsDefaultToTheAllUsersDataFolder)
{
    vq::AppProperties::set_common_data_directory_for_testing ({});

    EXPECT_EQ (PresetManager::getInstance()->get_presets_folder (true), juce::File ("/opt/Quorvane/Presets"));
}

TEST_F (Settings, ReadingCreatesNoSettingsFile)
{
    EXPECT_EQ (vq::AppProperties::getInstance()->getUserSettings()->getValue (factory_key), juce::String());
    EXPECT_NE (vq::AppProperties::getInstance()->getCommonSettings(), nullptr);
    vq::AppProperties::deleteInstance();

    EXPECT_FALSE (vq::AppProperties::settings_file (false).exists());
    EXPECT_FALSE (vq::AppProperties::settings_file (true).exists());
    EXPECT_FALSE (common_base.exists());
}

TEST_F (Settings, OptionsAreTheProducts)
{
    const auto options = vq::AppProperties::getInstance()->getStorageParameters();

    EXPECT_EQ (options.applicationName, "Quorvane");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.folderName, "Quorvane");
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsCompressedBinary);
    EXPECT_EQ (options.processLock, nullptr);
}

TEST (UserDataFolder, DiffersOnlyInTheBaseFolderAndCreatesNothing)
{
    const juce::File opt_quorvane ("/opt/Quorvane");
    const juce::File config_quorvane ("~/.config/Quorvane");
    const bool opt_existed = opt_quorvane.exists();
    const bool config_existed = config_quorvane.exists();

    const auto user = vq::user_data_folder (false);
    const auto common = vq::user_data_folder (true);

    EXPECT_EQ (user, config_quorvane);
    EXPECT_EQ (common, opt_quorvane);
    EXPECT_EQ (user.getFileName(), "Quorvane");
    EXPECT_EQ (common.getFileName(), "Quorvane");
    EXPECT_NE (user.getParentDirectory(), common.getParentDirectory());

    EXPECT_EQ (vq::AppProperties::settings_file (false), user.getChildFile ("Quorvane.settings"));
    EXPECT_EQ (vq::AppProperties::settings_file (true), common.getChildFile ("Quorvane.settings"));

    EXPECT_EQ (config_quorvane.exists(), config_existed);
    EXPECT_EQ (opt_quorvane.exists(), opt_existed);
}

// The product's log lines (the log goes with every error report) name a
// file below the user's home with "~", any other by its whole path.
TEST (LogPaths, BelowTheHomeFolderWithATilde)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    ASSERT_TRUE (home.length() > 1);

    const std::pair<juce::String, juce::String> cases[] = {
        { home, "~" },
        { home + "/.config/Quorvane/Quorvane.settings", "~/.config/Quorvane/Quorvane.settings" },
        { home + "/Presets/Sub folder/Bass.preset", "~/Presets/Sub folder/Bass.preset" },
        // Beside the home, with its name as the start of another's.
        { home + "-other/notes.txt", home + "-other/notes.txt" },
        { juce::File (home).getParentDirectory().getFullPathName(), juce::File (home).getParentDirectory().getFullPathName() },
        { "/opt/Quorvane/Quorvane.settings", "/opt/Quorvane/Quorvane.settings" },
    };

    for (const auto& [path, logged] : cases)
        EXPECT_EQ (vq::path_for_log (juce::File (path)), logged) << path;

    // A home of "/" would have every path below it.
    const auto saved = home.toStdString();
    ::setenv ("HOME", "/", 1);
    const auto at_root = vq::path_for_log (juce::File ("/etc/Quorvane.settings"));
    ::setenv ("HOME", saved.c_str(), 1);
    EXPECT_EQ (at_root, "/etc/Quorvane.settings");
}
} // namespace

//==============================================================================
namespace
{
const char* const unreadable_line = "Settings file could not be read, its settings are left at their defaults: ";
const char* const not_regular_line = "Settings file left unread, it is not a regular file: ";

enum class Which { user, all_users };

const char* name_of (Which which) { return which == Which::user ? "the user's file" : "the all-users file"; }

juce::File settings_file_of (Which which) { return vq::AppProperties::settings_file (which == Which::all_users); }

/** How the log names the file: both lie below this test's home. */
juce::String as_logged (Which which)
{
    return which == Which::user ? "~/.config/Quorvane/Quorvane.settings" : "~/all-users/Quorvane/Quorvane.settings";
}

/** The factory folder key as a fresh settings object reads it ("none" when
    neither file gives it), with the lines its opening the files added to the
    log file. */
std::pair<juce::String, juce::StringArray> read_factory_key()
{
    vq::AppProperties::deleteInstance();
    const auto log_file = vq::Logger::get_log_file();
    const auto before = log_file.loadFileAsString();
    const auto value = vq::AppProperties::getInstance()->getUserSettings()->getValue (factory_key, "none");
    const auto added = log_file.loadFileAsString().substring (before.length());

    juce::StringArray lines;
    lines.addLines (added);
    lines.removeEmptyStrings();
    return { value, lines };
}

juce::MemoryBlock inflated (const juce::MemoryBlock& settings_bytes)
{
    if (settings_bytes.getSize() <= 4)
        return {};

    juce::MemoryInputStream compressed (static_cast<const char*> (settings_bytes.getData()) + 4, settings_bytes.getSize() - 4, false);
    juce::GZIPDecompressorInputStream zip (compressed);
    juce::MemoryBlock result;
    zip.readIntoMemoryBlock (result);
    return result;
}
} // namespace

// A damaged settings file, the user's or the all-users one, reads as no
// settings, and the log names it once. A file cut short is damaged wherever
// the cut takes away part of what it stored (read as if whole, a value cut in
// half gave its first half); only a cut that leaves every stored byte (it
// takes no more than the compressed stream's end) still gives the whole
// value. The file is left as it was for whoever can mend it.
TEST_F (Settings, ADamagedFileReadsAsNoSettingsWithALogLineAndStaysUntouched)
{
    for (const auto which : { Which::user, Which::all_users })
    {
        SCOPED_TRACE (name_of (which));
        SetUp();

        const auto file = settings_file_of (which);
        const auto stored = juce::File ("~/lib").getFullPathName();
        write_settings (file, factory_key, stored);
        juce::MemoryBlock valid;
        ASSERT_TRUE (file.loadFileAsData (valid));

        std::vector<std::pair<juce::String, juce::MemoryBlock>> damaged = {
            { "garbage", juce::MemoryBlock ("\x13\x37 no settings at all \xff\xfe", 24) },
            { "empty", juce::MemoryBlock() },
        };

        for (size_t length = 4; length < valid.getSize(); ++length)
            damaged.emplace_back ("cut to " + juce::String ((int) length) + " of " + juce::String ((int) valid.getSize()) + " bytes",
                                  juce::MemoryBlock (valid.getData(), length));

        int refused = 0;

        for (const auto& [label, bytes] : damaged)
        {
            SCOPED_TRACE (label);
            // (The framework writes no data as no file.)
            ASSERT_TRUE (bytes.isEmpty() ? file.deleteFile() && file.create().wasOk()
                                         : file.replaceWithData (bytes.getData(), bytes.getSize()));

            const auto holds_everything = bytes.getSize() > 4 && inflated (bytes) == inflated (valid);
            const auto [value, log] = read_factory_key();

            if (holds_everything)
            {
                EXPECT_EQ (value, stored);
                EXPECT_TRUE (log.isEmpty()) << log.joinIntoString ("\n");
            }
            else
            {
                ++refused;
                EXPECT_EQ (value, "none");
                EXPECT_EQ (log, juce::StringArray (unreadable_line + as_logged (which))) << log.joinIntoString ("\n");
                EXPECT_EQ (PresetManager::getInstance()->get_presets_folder (true),
                           vq::user_data_folder (true).getChildFile ("Presets"));
            }

            vq::AppProperties::deleteInstance();
            juce::MemoryBlock after;
            ASSERT_TRUE (file.loadFileAsData (after));
            EXPECT_EQ (after, bytes);
        }

        // The cut the first half of the value survived, among nearly all others.
        const auto half = juce::MemoryBlock (valid.getData(), valid.getSize() / 2);
        EXPECT_NE (inflated (half), inflated (valid));
        EXPECT_GE (refused, (int) damaged.size() - 8);

        TearDown();
    }
}

// A pipe, a folder or a device under a settings file's name is never opened
// (the framework's blocking open of a pipe waited for a writer for good, and
// a device of zeros never ends): it reads as no settings, the log says why,
// and the entry stays as it was.
TEST_F (Settings, AnEntryThatIsNotARegularFileIsNeverOpened)
{
    enum class Kind { pipe, folder, device };
    const std::pair<Kind, const char*> kinds[] = { { Kind::pipe, "a pipe" }, { Kind::folder, "a folder" }, { Kind::device, "a device of zeros" } };

    for (const auto which : { Which::user, Which::all_users })
    {
        for (const auto& [kind, label] : kinds)
        {
            SCOPED_TRACE (juce::String (name_of (which)) + " as " + label);
            SetUp();

            const auto file = settings_file_of (which);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            const auto path = file.getFullPathName().toStdString();

            if (kind == Kind::pipe)
                ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0);
            else if (kind == Kind::folder)
                ASSERT_TRUE (file.createDirectory());
            else
                ASSERT_EQ (::symlink ("/dev/zero", path.c_str()), 0);

            juce::String value;
            juce::StringArray log;
            quorvane_test::expect_returns_within (20000, "the first settings look-up", [&]
            {
                std::tie (value, log) = read_factory_key();
            });

            EXPECT_EQ (value, "none");
            EXPECT_EQ (log, juce::StringArray (not_regular_line + as_logged (which))) << log.joinIntoString ("\n");

            vq::AppProperties::deleteInstance();
            std::error_code error;
            const auto status = std::filesystem::symlink_status (path, error).type();
            EXPECT_EQ (status, kind == Kind::pipe     ? std::filesystem::file_type::fifo
                             : kind == Kind::folder   ? std::filesystem::file_type::directory
                                                      : std::filesystem::file_type::symlink);

            TearDown();
        }
    }
}

// A settings file that is not in the binary form is parsed as XML, and its
// document type may name another file: one that is not a regular file (a
// pipe that no one writes to, one held open that never sends, a device of
// zeros) is never opened either, and reads as a name of no file. The first
// look-up returns, the file's own values are read, and the log has nothing
// to say about it.
TEST_F (Settings, AFileThatADocumentTypeNamesIsNeverOpenedUnlessRegular)
{
    const std::pair<const char*, const char*> document_types[] = {
        { "the document type", "<!DOCTYPE PROPERTIES SYSTEM \"NAME\">" },
        { "a parameter entity", "<!DOCTYPE PROPERTIES [ <!ENTITY % p SYSTEM \"NAME\"> %p; ]>" },
    };
    const std::pair<const char*, const char*> targets[] = {
        { "a pipe", "pipe" }, { "a pipe held open that never sends", "silent pipe" }, { "a device of zeros", "/dev/zero" },
    };
    const auto stored = juce::File ("~/lib").getFullPathName();

    for (const auto which : { Which::user, Which::all_users })
    {
        for (const auto& [document_type, declaration] : document_types)
        {
            for (const auto& [label, name] : targets)
            {
                SCOPED_TRACE (juce::String (name_of (which)) + ", " + document_type + " naming " + label);
                SetUp();

                const auto file = settings_file_of (which);
                ASSERT_TRUE (file.getParentDirectory().createDirectory());
                const auto sibling = [&] (const char* n) { return file.getSiblingFile (n).getFullPathName().toStdString(); };
                ASSERT_EQ (::mkfifo (sibling ("pipe").c_str(), 0600), 0);
                ASSERT_EQ (::mkfifo (sibling ("silent pipe").c_str(), 0600), 0);
                const int silent_writer = ::open (sibling ("silent pipe").c_str(), O_RDWR);
                ASSERT_GE (silent_writer, 0);

                ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                   + juce::String (declaration).replace ("NAME", name) + "\n<PROPERTIES>"
                                                   "<VALUE name=\"" + factory_key + "\" val=\"" + stored + "\"/>"
                                                   "<VALUE name=\"x\" val=\"&e;\"/></PROPERTIES>\n"));

                juce::String value;
                juce::StringArray log;
                quorvane_test::expect_returns_within (20000, "the first settings look-up", [&]
                {
                    std::tie (value, log) = read_factory_key();
                });

                EXPECT_EQ (value, stored);
                EXPECT_TRUE (log.isEmpty()) << log.joinIntoString ("\n");

                ::close (silent_writer);
                for (const char* n : { "pipe", "silent pipe" })
                    EXPECT_EQ (::unlink (sibling (n).c_str()), 0);
                TearDown();
            }
        }
    }
}

// What a damaged or unreadable settings file holds is left for whoever mends
// it, until a changed setting is saved over it.
TEST_F (Settings, AChangedSettingIsSavedOverAnUnreadableFile)
{
    const auto file = vq::AppProperties::settings_file (false);
    write_settings (file, factory_key, juce::File ("~/lib").getFullPathName());
    juce::MemoryBlock valid;
    ASSERT_TRUE (file.loadFileAsData (valid));

    const auto cut = [&] { ASSERT_TRUE (file.replaceWithData (valid.getData(), valid.getSize() / 2)); };
    const auto pipe = [&]
    {
        ASSERT_TRUE (file.deleteFile());
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    };

    const std::pair<const char*, std::function<void()>> cases[] = { { "cut short", cut }, { "a pipe", pipe } };

    for (const auto& [label, damage] : cases)
    {
        SCOPED_TRACE (label);
        damage();

        const auto replacement = juce::File ("~/mended").getFullPathName();
        juce::String before;
        quorvane_test::expect_returns_within (20000, "the first settings look-up", [&] { before = read_factory_key().first; });
        EXPECT_EQ (before, "none");

        vq::AppProperties::getInstance()->getUserSettings()->setValue (factory_key, replacement);
        EXPECT_TRUE (vq::AppProperties::getInstance()->saveIfNeeded());

        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (read_factory_key().first, replacement);
        vq::AppProperties::deleteInstance();
    }
}
