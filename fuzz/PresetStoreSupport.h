#pragma once

#include "FuzzSupport.h"

#include "vq_debugging/Logger.h"
#include "presets/PresetManager.h"
#include "vq_utils/AppProperties.h"

/* The preset store as the preset programs share it: both of its folders in
   the temporary home, and a clock that makes every listing scan anew. */
namespace quorvane_fuzz
{
inline PresetManager& preset_store()
{
    static PresetManager& store = *[]
    {
        const auto& root = sandbox();
        initialise_framework();
        vq::AppProperties::set_common_data_directory_for_testing (root.getChildFile ("common"));

        auto* made = without_crash_handlers ([] { vq::Logger::getInstance(); return PresetManager::getInstance(); });
        for (auto factory : { false, true })
        {
            const auto folder = made->get_presets_folder (factory);
            if (folder == juce::File() || ! folder.isAChildOf (root))
                fail ("the presets folders are not in the temporary home");
        }

        PresetManager::set_clock_for_testing ([] { static juce::int64 now = 0; return now += 2000; });
        return made;
    }();
    return store;
}
}
