// Preset names two ways: as the bytes of a file name in the presets folder
// (any bytes a file system holds), which the store lists and loads, and as the
// text a user types into the save box, which the store saves and loads:
// whatever the name, every listed preset opens and the store reads and writes
// inside its folders.
#include "PresetStoreSupport.h"

#include <string>

namespace
{
    struct Store
    {
        Store()
        {
            const auto& root = quorvane_fuzz::sandbox();

            // Files a name must never reach: one beside each presets folder,
            // one at the top of the temporary home.
            for (auto folder : { user.getParentDirectory(), factory.getParentDirectory(), root })
            {
                const auto outside = folder.getChildFile ("outside.preset");
                outside.replaceWithText (secret);
                outsiders.add (outside);
            }
            factory.getChildFile ("Factory/Bright.preset").create();
            factory.getChildFile ("Factory/Bright.preset").replaceWithText ("factory preset");
            user.createDirectory();
            take_layout();
        }

        // Every file or folder of the temporary home that is neither in a
        // presets folder nor there before the first name is an escape.
        void check_nothing_escaped() const
        {
            for (const auto& entry : juce::RangedDirectoryIterator (quorvane_fuzz::sandbox(), true, "*", juce::File::findFilesAndDirectories))
            {
                const auto file = entry.getFile();
                if (file == user || file.isAChildOf (user) || file.isAChildOf (factory) || laid_out.contains (file))
                    continue;
                std::fprintf (stderr, "escaped: %s\n", file.getFullPathName().toRawUTF8());
                quorvane_fuzz::fail ("a preset name reached outside the presets folder");
            }
        }

        void take_layout()
        {
            for (const auto& entry : juce::RangedDirectoryIterator (quorvane_fuzz::sandbox(), true, "*", juce::File::findFilesAndDirectories))
                laid_out.add (entry.getFile());
        }

        // Each name starts from an empty user folder.
        void empty_user_folder() const
        {
            quorvane_fuzz::remove_tree (user);
            user.createDirectory();
        }

        PresetManager& manager = quorvane_fuzz::preset_store();
        const juce::File user = manager.get_presets_folder (false), factory = manager.get_presets_folder (true);
        juce::Array<juce::File> outsiders, laid_out;
        const juce::String secret { "not a preset of this name" };
    };

    Store& store()
    {
        static Store s;
        return s;
    }

    quorvane_fuzz::SandboxCleanup cleanup;

    // The bytes as the name of a user preset file: the list shows it under the
    // name of its path (when that is text at all), and that name opens it.
    void list_file_named (Store& s, const std::string& bytes, const std::string& content)
    {
        const auto relative = quorvane_fuzz::relative_path_of (bytes);
        if (relative.empty() || ! quorvane_fuzz::write_raw_file (s.user, relative + ".preset", content))
            return;

        const auto names = s.manager.list_presets();
        bool listed = false;
        for (const auto& name : names)
        {
            const auto data = s.manager.load_preset (name);
            if (data.isEmpty())
                quorvane_fuzz::fail ("a listed preset does not open");

            if (quorvane_fuzz::bytes_of (name) == relative)
            {
                listed = true;
                if (data.toString().toStdString() != content)
                    quorvane_fuzz::fail ("a listed preset opens another file");
            }
        }

        // A user file of the factory preset's name shows under the factory's
        // spelling, and that name opens the user's file.
        const bool shadows = juce::String::fromUTF8 (relative.c_str()).equalsIgnoreCase ("Factory/Bright")
                          && s.manager.load_preset ("Factory/Bright").toString().toStdString() == content;

        if (quorvane_fuzz::is_strict_utf8 (relative) && ! listed && ! shadows)
            quorvane_fuzz::fail ("a preset file whose name is text is not listed under its name");
        if (! quorvane_fuzz::is_strict_utf8 (relative) && names.size() != 1)
            quorvane_fuzz::fail ("a preset file whose name is not text is listed");
    }

    // The name as a user types it into the save box.
    void save_under_name (Store& s, const juce::String& name, const juce::MemoryBlock& bytes)
    {
        // Reading never reaches a file outside the presets folders.
        const auto read = s.manager.load_preset (name);
        if (read.toString() == s.secret)
            quorvane_fuzz::fail ("a preset name read a file outside the presets folders");

        // The name itself decides nothing about the guard, so a name that would
        // lead out of the temporary home is not tried at all: a mistake there would
        // write on the machine. Everything inside it is watched.
        const auto naive = s.user.getChildFile (name);
        if (! naive.isAChildOf (quorvane_fuzz::sandbox()))
            return;

        if (s.manager.save_preset (name, bytes))
        {
            if (s.manager.load_preset (name) != bytes)
                quorvane_fuzz::fail ("a saved preset did not load back");

            // What is saved shows in the list under a name that opens it.
            bool found = false;
            for (const auto& listed : s.manager.list_presets())
                found = found || s.manager.load_preset (listed) == bytes;
            if (! found)
                quorvane_fuzz::fail ("a saved preset is not in the list under a name that opens it");
        }

        s.check_nothing_escaped();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    store();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quorvane_fuzz::current_input().replaceAll (data, size);
    auto& s = store();

    const juce::String content = "preset " + juce::String::toHexString (data, (int) size, 0);
    juce::MemoryBlock bytes (content.toRawUTF8(), content.getNumBytesAsUTF8());

    s.empty_user_folder();
    list_file_named (s, std::string (reinterpret_cast<const char*> (data), size), content.toStdString());

    s.empty_user_folder();
    juce::String name;
    if (quorvane_fuzz::as_text (data, size, name))
        save_under_name (s, name, bytes);

    return 0;
}
