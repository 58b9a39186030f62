#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <mutex>
#include <utility>

/** One level of the preset menu: a part of a "/"-separated preset name. */
struct PresetMenuNode
{
    /** The node is the last part of at least one name. */
    bool is_preset = false;

    /** This node's part of the name, the same text as its key in the parent. */
    juce::String name;

    /** For a preset node: one more than the position of its name in the list. */
    int item_id = 0;

    /** The parts below this one, in the framework's case-sensitive string order. */
    std::map<juce::String, PresetMenuNode> children;
};

/** The process-wide store of presets: "<name>.preset" files holding a plug-in
    state, read from a factory folder and from the user's folder and saved into
    the user's folder. A preset name is the file's path below its presets folder
    with "/" between levels and without ".preset"; names that differ only in
    letter case are the same preset. */
class PresetManager : public juce::DeletedAtShutdown
{
public:
    PresetManager() = default;
    ~PresetManager() override;

    /** The factory (true) or user (false) presets folder; it need not exist.
        Empty when its root is unknown (no application-data folder, or a factory
        library setting that is not an absolute path). */
    juce::File get_presets_folder (bool factory) const;

    /** A copy of the sorted preset list, rescanned at most once a second and
        never on a thread marked as an audio thread. */
    juce::StringArray list_presets();

    /** The whole preset file, the user's before the factory's; empty when
        there is none or it cannot be read. */
    juce::MemoryBlock load_preset (const juce::String& name);

    /** Writes the data as the user's preset of that name, replacing one that
        is there; false when the name leads outside the user presets folder or
        anything of the write fails, and then the old preset is left as it was. */
    bool save_preset (const juce::String& name, const juce::MemoryBlock& data);

    /** The menu of the names, with "/" parts as nested sub-menus; item k picks
        the name at position k - 1. */
    static juce::PopupMenu build_preset_menu (const juce::StringArray& names);

    /** The menu of a node's children, and whether anything was added to it. */
    static std::pair<juce::PopupMenu, bool> build_menu_level (const PresetMenuNode& node);

    /** Marks the calling thread as a host audio thread: list_presets there
        neither scans nor waits. The message thread is never marked. The
        processor calls it at the start of every block. */
    static void mark_current_thread_as_audio_thread() noexcept;

    /** Test support only: the clock of the list cache in milliseconds; nullptr
        restores the wall clock. */
    static void set_clock_for_testing (std::function<juce::int64()> clock);

    /** Test support only: holds the list cache's lock while the result lives. */
    static std::unique_lock<std::mutex> hold_cache_lock_for_testing();

    JUCE_DECLARE_SINGLETON (PresetManager, false)

private:
    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
