// Preset names as a user types them into the save box or a host hands over:
// whatever the name, the preset store reads and writes inside its folders.
#include "FuzzSupport.h"

#include "vq_debugging/Logger.h"
#include "presets/PresetManager.h"
#include "vq_utils/AppProperties.h"

namespace
{
    struct Store
    {
        Store()
        {
            const auto& root = quorvane_fuzz::sandbox();
            quorvane_fuzz::initialise_framework();
            vq::AppProperties::set_common_data_directory_for_testing (root.getChildFile ("common"));

            manager = quorvane_fuzz::without_crash_handlers ([] { vq::Logger::getInstance(); return PresetManager::getInstance(); });
            user = manager->get_presets_folder (false);
            factory = manager->get_presets_folder (true);
            if (user == juce::File() || factory == juce::File() || ! user.isAChildOf (root) || ! factory.isAChildOf (root))
                quorvane_fuzz::fail ("the presets folders are not in the temporary home");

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

        PresetManager* manager = nullptr;
        juce::File user, factory;
        juce::Array<juce::File> outsiders, laid_out;
        const juce::String secret { "not a preset of this name" };
    };

    Store& store()
    {
        static Store s;
        return s;
    }

    quorvane_fuzz::SandboxCleanup cleanup;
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
    juce::String name;
    if (! quorvane_fuzz::as_text (data, size, name))
        return 0;

    // Reading never reaches a file outside the presets folders.
    const auto read = s.manager->load_preset (name);
    if (read.toString() == s.secret)
        quorvane_fuzz::fail ("a preset name read a file outside the presets folders");

    // The name itself decides nothing about the guard, so a name that would
    // lead out of the temporary home is not tried at all: a mistake there would
    // write on the machine. Everything inside it is watched.
    const auto naive = s.user.getChildFile (name);
    if (! naive.isAChildOf (quorvane_fuzz::sandbox()))
        return 0;

    const juce::String content = "preset " + juce::String::toHexString (data, (int) size, 0);
    juce::MemoryBlock bytes (content.toRawUTF8(), content.getNumBytesAsUTF8());

    if (s.manager->save_preset (name, bytes))
    {
        const auto back = s.manager->load_preset (name);
        if (back != bytes)
            quorvane_fuzz::fail ("a saved preset did not load back");
    }

    s.check_nothing_escaped();

    // Each name starts from an empty user folder.
    s.user.deleteRecursively();
    return 0;
}
