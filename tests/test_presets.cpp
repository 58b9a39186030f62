#include "presets/PresetManager.h"
#include "vq_utils/AppProperties.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace juce
{
// Readable failure messages.
void PrintTo (const StringArray& list, std::ostream* os) { *os << "{" << list.joinIntoString (", ") << "}"; }
void PrintTo (const File& file, std::ostream* os) { *os << file.getFullPathName(); }
} // namespace juce

namespace
{
juce::StringArray strings (std::initializer_list<const char*> items)
{
    juce::StringArray result;

    for (auto* item : items)
        result.add (item);

    return result;
}

juce::MemoryBlock bytes_of (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::String text_of (const juce::MemoryBlock& block)
{
    return block.toString();
}

// Everything below HOME, with each file's content, so a test can tell that a
// call wrote nothing anywhere.
std::string snapshot_of_home()
{
    const juce::File home ("~");
    juce::StringArray entries;

    for (const auto& f : home.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                              juce::File::FollowSymlinks::no))
        entries.add (f.getRelativePathFrom (home)
                     + (f.isDirectory() ? juce::String ("/") : " = " + f.loadFileAsString()));

    entries.sort (false);
    return entries.joinIntoString ("\n").toStdString();
}

// Each test sees its own factory folder (the all-users data folder moved into
// HOME), an empty user folder and a clock that it moves by hand. The clock
// starts far beyond any earlier scan of this process, so the first listing of
// every test scans.
class PresetStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vq::AppProperties::set_common_data_directory_for_testing (juce::File ("~/all-users"));
        vq::AppProperties::deleteInstance();

        clock_base() += 1000000000;
        now = clock_base();
        PresetManager::set_clock_for_testing ([this] { return now.load(); });

        factory().deleteRecursively();
        user().deleteRecursively();
    }

    void TearDown() override
    {
        PresetManager::set_clock_for_testing (nullptr);
        vq::AppProperties::deleteInstance();
        vq::AppProperties::set_common_data_directory_for_testing ({});
    }

    static juce::int64& clock_base()
    {
        static juce::int64 base = juce::Time::currentTimeMillis();
        return base;
    }

    static PresetManager& presets() { return *PresetManager::getInstance(); }
    static juce::File factory() { return presets().get_presets_folder (true); }
    static juce::File user() { return presets().get_presets_folder (false); }

    static void put (const juce::File& folder, const juce::String& path, const juce::String& content = "x")
    {
        const auto file = folder.getChildFile (path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (content));
    }

    // A listing more than a second after the last one: always a fresh scan.
    juce::StringArray rescan()
    {
        now += 1001;
        return presets().list_presets();
    }

    std::atomic<juce::int64> now { 0 };
};

TEST_F (PresetStore, FoldersLieBelowTheDataFolders)
{
    EXPECT_EQ (user(), vq::user_data_folder (false).getChildFile ("Presets"));
    EXPECT_EQ (factory(), vq::user_data_folder (true).getChildFile ("Presets"));
    EXPECT_EQ (factory(), juce::File ("~/all-users/Quorvane/Presets"));
}

//==============================================================================
TEST_F (PresetStore, ListIsRescannedOnlyMoreThanASecondAfterTheLastScan)
{
    put (factory(), "First.preset");
    const auto t0 = now.load();
    ASSERT_EQ (presets().list_presets(), strings ({ "First" }));

    put (user(), "Second.preset");

    const struct
    {
        juce::int64 offset; // from the scan at t0
        bool sees_new_file;
    } steps[] = {
        { 0, false },
        { 999, false },
        { 1000, false },  // exactly a second is not more than a second
        { -5000, false }, // the clock set back
        { 1000, false },
        { 1001, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.offset);
        now = t0 + step.offset;
        EXPECT_EQ (presets().list_presets(),
                   step.sees_new_file ? strings ({ "First", "Second" }) : strings ({ "First" }));
    }
}

//==============================================================================
struct ListingCase
{
    const char* label;
    std::vector<const char*> factory_files;
    std::vector<const char*> user_files;
    std::vector<const char*> expected;
};

void PrintTo (const ListingCase& c, std::ostream* os) { *os << c.label; }

class PresetListing : public PresetStore, public ::testing::WithParamInterface<ListingCase>
{
};

TEST_P (PresetListing, NamesFromBothFolders)
{
    const auto& c = GetParam();

    for (auto* path : c.factory_files)
        put (factory(), path);

    for (auto* path : c.user_files)
        put (user(), path);

    juce::StringArray expected;

    for (auto* name : c.expected)
        expected.add (name);

    EXPECT_EQ (rescan(), expected);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, PresetListing,
    ::testing::Values (
        ListingCase { "both_folders_missing", {}, {}, {} },
        ListingCase { "same_name_in_other_case", { "Bass/Deep.preset" }, { "bass/deep.preset" }, { "Bass/Deep" } },
        ListingCase { "nested_folders", {}, { "a/b/c.preset" }, { "a/b/c" } },
        ListingCase { "sorted_ignoring_case", { "gamma.preset" }, { "Beta.preset", "alpha.preset" }, { "alpha", "Beta", "gamma" } },
        ListingCase { "blank_before_slash_before_letters", {}, { "ab.preset", "a/x.preset", "a b.preset" }, { "a b", "a/x", "ab" } },
        ListingCase { "prefix_first", { "Pad/Soft.preset" }, { "Pad.preset" }, { "Pad", "Pad/Soft" } },
        ListingCase { "hidden_files_count", {}, { ".hidden.preset", ".folder/in.preset" }, { ".folder/in", ".hidden" } },
        ListingCase { "other_files_ignored", { "readme.txt", "Lead.preset.bak" }, { "Sub/notes" }, {} },
        ListingCase { "folders_ending_in_preset_are_not_presets", {}, { "odd.preset/x.txt" }, {} }),
    [] (const ::testing::TestParamInfo<ListingCase>& info) { return std::string (info.param.label); });

//==============================================================================
TEST_F (PresetStore, LoadPrefersTheUsersFileAndIgnoresCase)
{
    put (factory(), "Bass/Deep.preset", "factory deep");
    put (user(), "bass/deep.preset", "user deep");
    put (factory(), "Lead.preset", "factory lead");
    put (user().getParentDirectory(), "outside.preset", "outside");

    const struct
    {
        const char* name;
        const char* expected; // "" for an empty block
    } cases[] = {
        { "Bass/Deep", "user deep" },
        { "bass/deep", "user deep" },
        { "BASS/DEEP", "user deep" },
        { "Lead", "factory lead" },
        { "lead", "factory lead" },
        { "Missing", "" },
        { "Bass", "" },
        { "../outside", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto block = presets().load_preset (c.name);
        EXPECT_EQ (text_of (block), c.expected);

        if (*c.expected == 0)
            EXPECT_EQ (block.getSize(), 0u);
    }
}

TEST_F (PresetStore, LoadReturnsTheWholeFileUnchanged)
{
    // Larger than the file stream's buffer, with every byte value in it.
    juce::MemoryBlock data (70000);

    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = static_cast<char> (i * 7);

    ASSERT_TRUE (presets().save_preset ("Big", data));
    EXPECT_EQ (presets().load_preset ("Big"), data);
}

//==============================================================================
TEST_F (PresetStore, SaveCreatesFoldersAndReplacesWithoutQuestion)
{
    ASSERT_TRUE (presets().save_preset ("New/Sub/Name", bytes_of ("first")));
    const auto file = user().getChildFile ("New/Sub/Name.preset");
    EXPECT_EQ (file.loadFileAsString(), "first");

    ASSERT_TRUE (presets().save_preset ("New/Sub/Name", bytes_of ("second")));
    EXPECT_EQ (file.loadFileAsString(), "second");
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
        << "no temporary file is left behind";

    EXPECT_EQ (rescan(), strings ({ "New/Sub/Name" }));
    EXPECT_EQ (text_of (presets().load_preset ("New/Sub/Name")), "second");
}

TEST_F (PresetStore, SaveShadowsTheFactoryPresetAndLeavesItAlone)
{
    put (factory(), "Lead.preset", "factory lead");

    ASSERT_TRUE (presets().save_preset ("Lead", bytes_of ("my lead")));

    EXPECT_EQ (factory().getChildFile ("Lead.preset").loadFileAsString(), "factory lead");
    EXPECT_EQ (text_of (presets().load_preset ("Lead")), "my lead");
    EXPECT_EQ (rescan(), strings ({ "Lead" }));
}

TEST_F (PresetStore, SaveReplacesTheUsersPresetOfTheSameNameInOtherCase)
{
    put (user(), "bass/deep.preset", "old");

    ASSERT_TRUE (presets().save_preset ("Bass/Deep", bytes_of ("new")));

    EXPECT_EQ (user().getChildFile ("bass/deep.preset").loadFileAsString(), "new");
    EXPECT_EQ (user().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (text_of (presets().load_preset ("Bass/Deep")), "new");
}

// Whatever names the files have, every name of the list opens its own file:
// dots stay part of the name, "~" is a file name, and so are the characters
// that names of other systems may not hold.
TEST_F (PresetStore, EveryListedNameOpensItsOwnFile)
{
    const struct
    {
        const char* file;
        const char* name;
    } cases[] = {
        { "mix.2.preset", "mix.2" },
        { "mix.preset", "mix" },
        { "a.preset.b.preset", "a.preset.b" },
        { "Drums.old/Kick.preset", "Drums.old/Kick" },
        { "end..preset", "end." },
        { "..preset", "." },
        { "...preset", ".." },
        { ".../deep.preset", ".../deep" },
        { "..../deeper.preset", "..../deeper" },
        { "~x.preset", "~x" },
        { "~/home.preset", "~/home" },
        { "Mix #2; take 1?.preset", "Mix #2; take 1?" },
        { "back\\slash.preset", "back\\slash" },
    };

    juce::StringArray expected;
    for (const auto& c : cases)
    {
        // Not getChildFile, which takes "~x" for a home folder.
        const juce::File file (user().getFullPathName() + "/" + c.file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (c.file));
        expected.add (c.name);
    }
    expected.sort (true);

    EXPECT_EQ (rescan(), expected);

    for (const auto& c : cases)
        EXPECT_EQ (text_of (presets().load_preset (c.name)), c.file) << c.name;
}

TEST_F (PresetStore, SavedNamesKeepTheirDotsAndOpenAsTyped)
{
    ASSERT_TRUE (presets().save_preset ("mix.1", bytes_of ("one")));
    ASSERT_TRUE (presets().save_preset ("mix.2", bytes_of ("two")));
    EXPECT_EQ (user().getChildFile ("mix.1.preset").loadFileAsString(), "one");
    EXPECT_EQ (user().getChildFile ("mix.2.preset").loadFileAsString(), "two");

    // The characters that the framework keeps out of file names are left out
    // of the file's name; the name as typed still opens it.
    ASSERT_TRUE (presets().save_preset ("Mix #3", bytes_of ("three")));
    EXPECT_EQ (user().getChildFile ("Mix 3.preset").loadFileAsString(), "three");

    EXPECT_EQ (rescan(), strings ({ "Mix 3", "mix.1", "mix.2" }));
    const std::pair<const char*, const char*> loads[] = { { "mix.1", "one" }, { "mix.2", "two" }, { "Mix #3", "three" }, { "Mix 3", "three" } };
    for (const auto& [name, content] : loads)
        EXPECT_EQ (text_of (presets().load_preset (name)), content) << name;
}

TEST_F (PresetStore, NamesThatClimbOutAreRefusedAndNothingIsWritten)
{
    user().createDirectory();
    const auto home = juce::File ("~").getFullPathName();

    const juce::String names[] = {
        "../x",
        "../../x",
        "a/../../x",
        "a/b/../../../x",
        "/abs/x",
        home + "/abs/x",
        "~/x",
        "..",
        "",
        // Home folders of no user, longer than the presets folder's path:
        // the framework once climbed such a path for ever.
        "~" + juce::String::repeatedString ("x", 400),
        juce::String::repeatedString ("~", 400),
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto before = snapshot_of_home();
        const bool abs_existed = juce::File ("/abs").exists();

        EXPECT_FALSE (presets().save_preset (name, bytes_of ("escaped")));

        EXPECT_EQ (snapshot_of_home(), before);
        EXPECT_EQ (juce::File ("/abs").exists(), abs_existed);
    }
}

TEST_F (PresetStore, DotDotThatStaysInsideIsAccepted)
{
    ASSERT_TRUE (presets().save_preset ("a/../inside", bytes_of ("kept in")));
    EXPECT_EQ (user().getChildFile ("inside.preset").loadFileAsString(), "kept in");
}

// The temporary file that a save writes first is named within the file
// system's limit whatever the preset's name, so every name whose own file
// name fits saves, replaces an older preset and is found again.
TEST_F (PresetStore, EveryNameWhoseFileNameFitsSaves)
{
    ASSERT_TRUE (user().createDirectory());
    const auto name_max = (int) pathconf (user().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (name_max, 40);
    const int longest = name_max - 7; // ".preset"

    const auto repeated = [] (const char* utf8, int times) { return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times); };
    const auto two_byte_name = repeated ("\xc3\xa9", longest / 2) + (longest % 2 != 0 ? "e" : "");

    const struct
    {
        const char* label;
        juce::String name;
    } cases[] = {
        { "short", "Kick" },
        // Of the lengths from here on, the earlier temporary name did not fit.
        { "33 bytes short of the limit", repeated ("a", longest - 33) },
        { "one byte short of the limit", repeated ("b", longest - 1) },
        { "at the limit", repeated ("c", longest) },
        { "at the limit in two-byte characters", two_byte_name },
        { "a folder and a file at the limit", repeated ("d", name_max) + "/" + repeated ("e", longest) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        user().deleteRecursively();
        const juce::File file (user().getFullPathName() + "/" + c.name + ".preset");
        ASSERT_LE (file.getFileName().getNumBytesAsUTF8(), (size_t) name_max);

        ASSERT_TRUE (presets().save_preset (c.name, bytes_of ("first")));
        EXPECT_EQ (file.loadFileAsString(), "first");
        ASSERT_TRUE (presets().save_preset (c.name, bytes_of ("second")));
        EXPECT_EQ (file.loadFileAsString(), "second");

        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
            << "no temporary file is left behind";
        EXPECT_EQ (rescan(), juce::StringArray (c.name));
        EXPECT_EQ (text_of (presets().load_preset (c.name)), "second");
    }

    // One byte more does not fit: refused, with nothing written and the
    // presets there kept.
    user().deleteRecursively();
    put (user(), "Kept.preset", "kept");
    const auto before = snapshot_of_home();
    EXPECT_FALSE (presets().save_preset (repeated ("f", longest + 1), bytes_of ("too long")));
    EXPECT_EQ (snapshot_of_home(), before);
}

// Each part of a name finds its entry ignoring case only among entries of
// its kind: a folder part among folders, the last part among regular files
// and links to them.
TEST_F (PresetStore, APartMatchesOnlyEntriesOfItsKind)
{
    const struct
    {
        const char* label;
        std::function<void (const juce::File& user_folder)> prepare;
        const char* name;
        const char* saved_as; // the file that the save writes
    } cases[] = {
        { "a plain file named like the folder part",
          [] (const juce::File& u) { put (u, "notes", "a plain file"); },
          "Notes/Kick", "Notes/Kick.preset" },
        { "a plain file beside the folder of other case",
          [] (const juce::File& u) { put (u, "notes", "a plain file"); put (u, "NOTES/kick.preset", "old"); },
          "notes/Kick", "NOTES/kick.preset" },
        { "a folder named like the preset file",
          [] (const juce::File& u) { put (u, "pad.preset/inside.txt", "in a folder"); },
          "Pad", "Pad.preset" },
        { "a folder beside the file of other case",
          [] (const juce::File& u) { put (u, "pad.preset/inside.txt", "in a folder"); put (u, "PAD.preset", "old"); },
          "pad", "PAD.preset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        user().deleteRecursively();
        c.prepare (user());
        const auto untouched = [] (const juce::File& u)
        {
            return u.getChildFile ("notes").loadFileAsString() + "|" + u.getChildFile ("pad.preset/inside.txt").loadFileAsString();
        };
        const auto others_before = untouched (user());

        ASSERT_TRUE (presets().save_preset (c.name, bytes_of ("saved")));
        EXPECT_EQ (user().getChildFile (c.saved_as).loadFileAsString(), "saved");
        EXPECT_EQ (untouched (user()), others_before);
        EXPECT_EQ (text_of (presets().load_preset (c.name)), "saved");
        EXPECT_EQ (text_of (presets().load_preset (juce::String (c.name).toUpperCase())), "saved");
        EXPECT_EQ (text_of (presets().load_preset (juce::String (c.name).toLowerCase())), "saved");
    }

    // A link to a preset file is a preset file: found ignoring case.
    user().deleteRecursively();
    put (user(), "Elsewhere/real.txt", "through the link");
    ASSERT_EQ (symlink ("Elsewhere/real.txt", user().getChildFile ("Lead.preset").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (text_of (presets().load_preset ("lead")), "through the link");

    // A link to a folder is a folder.
    put (user(), "Real/Deep.preset", "deep");
    ASSERT_EQ (symlink ("Real", user().getChildFile ("Bass").getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (text_of (presets().load_preset ("bass/deep")), "deep");
}

struct FailingSaveCase
{
    const char* label;
    const char* name;
    std::function<void (const juce::File& user_folder)> prepare;
    size_t new_size;
    rlim_t file_size_limit; // 0: none
};

TEST_F (PresetStore, FailingWriteAnswersFalseAndKeepsTheOldPreset)
{
    const FailingSaveCase cases[] = {
        { "disk full, large write", "Name", [] (const juce::File& u) { put (u, "Name.preset", "old preset"); }, 64 * 1024, 4096 },
        { "disk full, buffered write", "Name", [] (const juce::File& u) { put (u, "Name.preset", "old preset"); }, 8 * 1024, 4096 },
        { "disk full, sub-folder", "Sub/Name", [] (const juce::File& u) { put (u, "Sub/Name.preset", "old preset"); }, 64 * 1024, 1024 },
        { "target is a folder", "Name", [] (const juce::File& u) { put (u, "Name.preset/inside.txt", "kept"); }, 100, 0 },
        { "parent is a file", "Blocked/Name", [] (const juce::File& u) { put (u, "Blocked", "a plain file"); }, 100, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        user().deleteRecursively();
        c.prepare (user());

        juce::MemoryBlock data (c.new_size);
        data.fillWith ('n');
        const auto before = snapshot_of_home();

        bool saved = true;
        {
            std::unique_ptr<quorvane_test::FileSizeLimit> limit;

            if (c.file_size_limit != 0)
                limit = std::make_unique<quorvane_test::FileSizeLimit> (c.file_size_limit);

            saved = presets().save_preset (c.name, data);
        }

        EXPECT_FALSE (saved);
        EXPECT_EQ (snapshot_of_home(), before);
    }
}

//==============================================================================
TEST_F (PresetStore, AudioThreadGetsTheLastListWithoutScanningOrWaiting)
{
    put (factory(), "A.preset");
    ASSERT_EQ (presets().list_presets(), strings ({ "A" }));

    put (user(), "B.preset");
    now += 5000; // the cached list is stale now

    auto list_on_audio_thread = []
    {
        return std::async (std::launch::async, []
        {
            PresetManager::mark_current_thread_as_audio_thread();
            return PresetManager::getInstance()->list_presets();
        });
    };

    {
        auto held = PresetManager::hold_cache_lock_for_testing();
        auto answer = list_on_audio_thread();
        const auto status = answer.wait_for (std::chrono::seconds (30));
        held.unlock();

        ASSERT_EQ (status, std::future_status::ready) << "the audio thread waited for the cache lock";
        EXPECT_EQ (answer.get(), strings ({ "A" }));
    }

    EXPECT_EQ (list_on_audio_thread().get(), strings ({ "A" })) << "the audio thread scanned";

    EXPECT_EQ (presets().list_presets(), strings ({ "A", "B" }));
    EXPECT_EQ (list_on_audio_thread().get(), strings ({ "A", "B" }));
}

TEST_F (PresetStore, BlocksProcessedOnTheMessageThreadLeaveItScanning)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());

    put (factory(), "A.preset");
    ASSERT_EQ (presets().list_presets(), strings ({ "A" }));

    PresetManager::mark_current_thread_as_audio_thread();
    put (user(), "B.preset");
    now += 5000;

    EXPECT_EQ (presets().list_presets(), strings ({ "A", "B" }));
}

TEST_F (PresetStore, EveryCallerGetsACompleteList)
{
    juce::StringArray expected;

    for (int i = 0; i < 20; ++i)
    {
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 2);
        put (i % 2 == 0 ? factory() : user(), name + ".preset");
        expected.add (name);
    }

    ASSERT_EQ (rescan(), expected);

    std::atomic<int> incomplete { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 3; ++t)
        threads.emplace_back ([&]
        {
            for (int i = 0; i < 50; ++i)
            {
                now += 1001; // every call of these threads scans
                incomplete += PresetManager::getInstance()->list_presets() == expected ? 0 : 1;
            }
        });

    for (int t = 0; t < 2; ++t)
        threads.emplace_back ([&]
        {
            PresetManager::mark_current_thread_as_audio_thread();

            for (int i = 0; i < 2000; ++i)
                incomplete += PresetManager::getInstance()->list_presets() == expected ? 0 : 1;
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (incomplete.load(), 0);
}
} // namespace

//==============================================================================
// A read-only presets folder, made for this thread alone: a mount namespace
// of its own (root ignores file modes, not a read-only mount).
class ReadOnlyMount
{
public:
    explicit ReadOnlyMount (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();

        made = ::unshare (CLONE_NEWNS) == 0
            && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount (path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0
            && ::mount (nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;

        if (made)
            mounted = path;
    }

    ~ReadOnlyMount()
    {
        if (! mounted.empty())
            ::umount (mounted.c_str());
    }

    bool made = false;

private:
    std::string mounted;
};

TEST_F (PresetStore, AReadOnlyFolderRefusesTheSaveAndKeepsTheOldPreset)
{
    for (const auto* name : { "Name", "New", "Sub/Name" })
    {
        SCOPED_TRACE (name);
        user().deleteRecursively();
        put (user(), "Name.preset", "old preset");
        put (user(), "Sub/Name.preset", "old sub preset");
        const auto before = snapshot_of_home();

        bool mounted = false, saved = true;
        std::thread ([&]
        {
            ReadOnlyMount read_only (user());
            mounted = read_only.made;
            if (mounted)
                saved = presets().save_preset (name, bytes_of ("new preset"));
        }).join();

        if (! mounted)
            GTEST_SKIP() << "no mount namespace here (needs CAP_SYS_ADMIN)";

        EXPECT_FALSE (saved);
        EXPECT_EQ (snapshot_of_home(), before);
        EXPECT_EQ (text_of (presets().load_preset ("Name")), "old preset");
    }
}

TEST_F (PresetStore, AFactoryFolderThatIsAFileGivesNoNamesAndTheUsersStay)
{
    // The library root holds a plain file where the folder "Presets" belongs.
    const juce::File library ("~/library");
    ASSERT_TRUE (library.createDirectory());
    ASSERT_TRUE (library.getChildFile ("Presets").replaceWithText ("not a folder"));
    {
        juce::PropertiesFile settings (vq::AppProperties::settings_file (false), vq::AppProperties::getInstance()->getStorageParameters());
        settings.setValue ("FACTORY_LIBRARY_DIRECTORY", library.getFullPathName());
        ASSERT_TRUE (settings.save());
    }
    vq::AppProperties::deleteInstance();
    put (user(), "Mine.preset", "my preset");

    ASSERT_EQ (factory(), library.getChildFile ("Presets"));
    EXPECT_EQ (rescan(), strings ({ "Mine" }));
    EXPECT_EQ (text_of (presets().load_preset ("Mine")), "my preset");
    EXPECT_TRUE (presets().load_preset ("Presets").isEmpty());
    EXPECT_TRUE (presets().save_preset ("Second", bytes_of ("saved")));
    EXPECT_EQ (rescan(), strings ({ "Mine", "Second" }));
    EXPECT_EQ (library.getChildFile ("Presets").loadFileAsString(), "not a folder");

    vq::AppProperties::deleteInstance();
    vq::AppProperties::settings_file (false).deleteFile();
}

//==============================================================================
// File names are bytes. A preset whose name is not valid UTF-8 could be shown
// only as some other text, which then finds no file: such files are left out,
// of the list, the menu and the host's programs alike, each named once in the
// log with its bytes escaped; every name that is listed loads.
namespace
{
class CapturedLog : public juce::Logger
{
public:
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    juce::StringArray get() const
    {
        const juce::ScopedLock sl (lock);
        return lines;
    }

private:
    juce::CriticalSection lock;
    juce::StringArray lines;
};

/** Writes a file under the folder whose relative path is the raw bytes given. */
void put_raw (const juce::File& folder, const std::string& relative, const std::string& content)
{
    const auto path = std::string (folder.getFullPathName().toRawUTF8()) + "/" + relative;
    const auto slash = path.rfind ('/');
    ASSERT_EQ (std::system (("mkdir -p '" + path.substr (0, slash) + "'").c_str()), 0);
    std::FILE* f = std::fopen (path.c_str(), "wb");
    ASSERT_NE (f, nullptr) << path;
    std::fwrite (content.data(), 1, content.size(), f);
    std::fclose (f);
}

/** Every (item ID, full name) the menu offers, sub-menus walked. */
std::vector<std::pair<int, juce::String>> menu_items (const juce::PopupMenu& menu, const juce::String& prefix = {})
{
    std::vector<std::pair<int, juce::String>> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
            for (auto& sub : menu_items (*item.subMenu, prefix + item.text + "/"))
                items.push_back (sub);
        else if (item.isEnabled && item.itemID != 0)
            items.emplace_back (item.itemID, prefix + item.text);
    }

    return items;
}
} // namespace

// A pipe or a device under a preset's name would hold the reading thread for
// good (a pipe until someone writes to it, a device of zeros until memory runs
// out): only regular files, or links to them, are presets.
TEST_F (PresetStore, FilesThatAreNotRegularAreLeftOutAndNeverRead)
{
    put (user(), "Good.preset", "good");
    const auto path = [] (const char* name) { return std::string (user().getChildFile (name).getFullPathName().toRawUTF8()); };
    ASSERT_EQ (::mkfifo (path ("Pipe.preset").c_str(), 0600), 0);
    ASSERT_EQ (::symlink ("/dev/zero", path ("Zeros.preset").c_str()), 0);
    ASSERT_EQ (::symlink (path ("Good.preset").c_str(), path ("Link.preset").c_str()), 0);

    CapturedLog log;
    const auto names = rescan();
    EXPECT_EQ (names, strings ({ "Good", "Link" }));
    EXPECT_EQ (text_of (presets().load_preset ("Link")), "good");

    // A factory preset of the same name as the user's pipe is listed, and loads.
    put (factory(), "Pipe.preset", "factory");
    EXPECT_EQ (rescan(), strings ({ "Good", "Link", "Pipe" }));
    EXPECT_EQ (text_of (presets().load_preset ("Pipe")), "factory");
    ASSERT_TRUE (factory().getChildFile ("Pipe.preset").deleteFile());

    for (const char* name : { "Pipe", "Zeros" })
    {
        EXPECT_TRUE (presets().load_preset (name).isEmpty()) << name;
        // By its path below the presets folder; the folder below the home as "~".
        const auto expected = juce::String ("Preset left out, it is not a regular file: ") + name + ".preset (in ~/.config/Quorvane/Presets)";
        EXPECT_TRUE (log.get().contains (expected)) << expected << "\nin:\n" << log.get().joinIntoString ("\n");
    }
}

TEST_F (PresetStore, NamesThatAreNotUtf8AreLeftOutOnceLoggedAndTheRestLoad)
{
    put (user(), "Good.preset", "good");
    put (user(), "Sub/Fine.preset", "fine");
    put (factory(), "Factory Good.preset", "factory");

    // Named by the path below the presets folder, the folder below the home as "~".
    const char* const in_user = " (in ~/.config/Quorvane/Presets)";
    const char* const in_factory = " (in ~/all-users/Quorvane/Presets)";
    struct Bad { juce::File folder; std::string name; const char* logged; const char* in; };
    const Bad bad[] = {
        { user(), "Bad\xe1\xa0-3dB.preset", "Bad\\xe1\\xa0-3dB.preset", in_user },
        { user(), "Sub/\xff\xfe.preset", "Sub/\\xff\\xfe.preset", in_user },
        { user(), "\xed\xa0\x80.preset", "\\xed\\xa0\\x80.preset", in_user },
        { user(), "Folder\xa0/Inside.preset", "Folder\\xa0/Inside.preset", in_user },
        { factory(), "\xc0\xaf" "Overlong.preset", "\\xc0\\xafOverlong.preset", in_factory },
        { factory(), "Lead at end\xe1.preset", "Lead at end\\xe1.preset", in_factory },
    };

    for (const auto& b : bad)
        put_raw (b.folder, b.name, "never listed");

    CapturedLog log;
    const auto names = rescan();
    EXPECT_EQ (names, strings ({ "Factory Good", "Good", "Sub/Fine" }));

    for (const auto& name : names)
        EXPECT_FALSE (presets().load_preset (name).isEmpty()) << name;

    // One line for each left-out file, naming it with its bytes escaped;
    // none again at the next scans.
    const auto lines = log.get();
    EXPECT_EQ (lines.size(), (int) std::size (bad)) << lines.joinIntoString ("\n");
    for (const auto& b : bad)
    {
        const auto expected = juce::String ("Preset left out, its file name is not valid UTF-8: ") + b.logged + b.in;
        EXPECT_TRUE (lines.contains (expected)) << expected << "\nin:\n" << lines.joinIntoString ("\n");
    }
    rescan();
    rescan();
    EXPECT_EQ (log.get().size(), (int) std::size (bad));

    // The menu offers exactly the listed names, under their own IDs.
    const auto items = menu_items (PresetManager::build_preset_menu (names));
    ASSERT_EQ (items.size(), (size_t) names.size());
    for (const auto& [id, text] : items)
    {
        ASSERT_GE (id, 1);
        ASSERT_LE (id, names.size());
        EXPECT_EQ (names[id - 1], text);
    }

    // A caller's list holding such names offers only the others.
    juce::StringArray mixed (names);
    mixed.add (juce::String::fromUTF8 ("Bad\xe1\xa0-3dB"));
    mixed.add (juce::String::fromUTF8 ("Sub/\xff\xfe"));
    EXPECT_EQ (menu_items (PresetManager::build_preset_menu (mixed)).size(), (size_t) names.size());

    // Such a name neither loads nor saves.
    const auto before = snapshot_of_home();
    for (const auto& b : bad)
    {
        const auto name = juce::String::fromUTF8 (b.name.data(), (int) b.name.size()).upToLastOccurrenceOf (".preset", false, false);
        EXPECT_TRUE (presets().load_preset (name).isEmpty()) << b.logged;
        EXPECT_FALSE (presets().save_preset (name, bytes_of ("new"))) << b.logged;
    }
    EXPECT_EQ (snapshot_of_home(), before);
}
