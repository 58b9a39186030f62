#include "vq_utils/AppProperties.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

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
} // namespace

//==============================================================================
// A damaged settings file is read as far as it goes: garbage gives no keys,
// so every look-up falls back; a file cut short can give no more than what it
// still holds of a value. The file is left as it was for whoever can mend it.
TEST_F (Settings, AGarbageOrCutShortFileFallsBackAndStaysUntouched)
{
    const auto file = vq::AppProperties::settings_file (false);
    const auto stored = juce::File ("~/lib").getFullPathName();
    write_settings (file, factory_key, stored);
    juce::MemoryBlock valid;
    ASSERT_TRUE (file.loadFileAsData (valid));

    const std::vector<std::pair<const char*, juce::MemoryBlock>> damaged = {
        { "garbage", juce::MemoryBlock ("\x13\x37 no settings at all \xff\xfe", 24) },
        { "cut short", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "header only", juce::MemoryBlock (valid.getData(), 4) },
        { "empty", juce::MemoryBlock() },
    };

    for (const auto& [label, bytes] : damaged)
    {
        SCOPED_TRACE (label);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        vq::AppProperties::deleteInstance();

        const auto value = vq::AppProperties::getInstance()->getUserSettings()->getValue (factory_key, "none");
        EXPECT_TRUE (value == "none" || stored.startsWith (value)) << value;

        if (value == "none")
            EXPECT_EQ (PresetManager::getInstance()->get_presets_folder (true),
                       vq::user_data_folder (true).getChildFile ("Presets"));

        vq::AppProperties::deleteInstance();
        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_EQ (after, bytes);
    }
}
