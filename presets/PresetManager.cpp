#include "PresetManager.h"

#include "vq_utils/AppProperties.h"

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <memory>
#include <set>
#include <vector>

namespace
{
    const char* const factory_library_key = "FACTORY_LIBRARY_DIRECTORY";
    const char* const preset_suffix = ".preset";
    const juce::int64 rescan_interval_ms = 1000;

    //==============================================================================
    // The last complete list, handed to audio threads without a lock. Readers
    // announce themselves before they look at the pointer; a replaced list is
    // freed by a later publication that finds no reader at all, so nobody can
    // still be copying it. Only the scanning thread, which holds the cache lock,
    // publishes, and neither side ever waits for the other.
    class PublishedList
    {
    public:
        ~PublishedList() { delete current.load(); }

        void publish (const juce::StringArray& names)
        {
            retired.emplace_back (current.exchange (new juce::StringArray (names)));

            if (readers.load() == 0)
                retired.clear();
        }

        juce::StringArray read() const
        {
            readers.fetch_add (1);
            juce::StringArray copy;

            if (const auto* names = current.load())
                copy = *names;

            readers.fetch_sub (1);
            return copy;
        }

    private:
        std::atomic<const juce::StringArray*> current { nullptr };
        mutable std::atomic<int> readers { 0 };
        std::vector<std::unique_ptr<const juce::StringArray>> retired;
    };

    // One list per process, shared by every plug-in instance of the module.
    struct PresetListCache
    {
        std::mutex lock;
        juce::int64 last_preset_scan_ms = 0;
        std::function<juce::int64()> clock;
        PublishedList preset_list_cache;
    };

    PresetListCache& list_cache()
    {
        static PresetListCache cache;
        return cache;
    }

    // The host audio threads that processBlock has seen. Not thread-local
    // storage: in a module loaded at run time a thread's first touch of a
    // thread-local allocates, and an audio thread must not. A full set gives
    // up its oldest entries; a thread that lost its entry is back in it with
    // its next block.
    class AudioThreadSet
    {
    public:
        constexpr AudioThreadSet() noexcept = default;

        bool contains (juce::Thread::ThreadID id) const noexcept
        {
            for (const auto& entry : ids)
                if (entry.load (std::memory_order_relaxed) == id)
                    return true;

            return false;
        }

        void add (juce::Thread::ThreadID id) noexcept
        {
            if (! contains (id))
                ids[next.fetch_add (1, std::memory_order_relaxed) % ids.size()].store (id, std::memory_order_relaxed);
        }

    private:
        std::array<std::atomic<juce::Thread::ThreadID>, 64> ids {};
        std::atomic<std::size_t> next { 0 };
    };

    AudioThreadSet audio_threads;

    bool on_audio_thread() noexcept
    {
        return audio_threads.contains (juce::Thread::getCurrentThreadId());
    }

    //==============================================================================
    juce::File presets_below (const juce::String& root)
    {
        // A root that is not an absolute path would be taken relative to
        // whatever the host's working folder is: better no folder at all.
        return juce::File::isAbsolutePath (root) ? juce::File (root).getChildFile ("Presets")
                                                 : juce::File();
    }

    // A file name is bytes: one that is not valid UTF-8 cannot be shown as
    // the name it has, nor be found again from the text that is shown.
    // Overlong forms, surrogates and code points past U+10FFFF count as
    // invalid too.
    bool is_valid_utf8 (const juce::String& text)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());

        while (*bytes != 0)
        {
            const auto lead = *bytes++;

            if (lead < 0x80)
                continue;

            int extra;
            juce::uint32 code;
            juce::uint32 smallest;

            if ((lead & 0xe0) == 0xc0)      { extra = 1; code = lead & 0x1fu; smallest = 0x80; }
            else if ((lead & 0xf0) == 0xe0) { extra = 2; code = lead & 0x0fu; smallest = 0x800; }
            else if ((lead & 0xf8) == 0xf0) { extra = 3; code = lead & 0x07u; smallest = 0x10000; }
            else                            return false;

            for (; extra > 0; --extra, ++bytes)
            {
                if ((*bytes & 0xc0) != 0x80)
                    return false;

                code = (code << 6) | (*bytes & 0x3fu);
            }

            if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;
        }

        return true;
    }

    // The bytes of a name as a log line can show them: printable ASCII as it
    // is, every other byte (and the backslash) as \xHH.
    juce::String escaped_bytes (const juce::String& text)
    {
        juce::String result;

        for (const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8()); *bytes != 0; ++bytes)
        {
            if (*bytes >= 0x20 && *bytes < 0x7f && *bytes != '\\')
                result << (char) *bytes;
            else
                result << "\\x" << juce::String::toHexString ((int) *bytes).paddedLeft ('0', 2);
        }

        return result;
    }

    // Each left-out file is named in the log once per process, not at every
    // scan, by its path below its presets folder, and the folder as the log
    // names any file (the log goes with every error report). Called with the
    // cache lock held.
    void log_left_out (const juce::File& folder, const juce::File& file, const char* reason)
    {
        static std::set<juce::String> logged;

        if (logged.insert (file.getFullPathName()).second)
            juce::Logger::writeToLog (juce::String ("Preset left out, ") + reason + ": "
                                      + escaped_bytes (file.getRelativePathFrom (folder))
                                      + " (in " + escaped_bytes (vq::path_for_log (folder)) + ")");
    }

    // A preset is a regular file, or a link to one.
    using vq::is_regular_file;

    void collect_names (const juce::File& folder, juce::StringArray& names)
    {
        if (! folder.isDirectory())
            return;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.preset",
                                                       juce::File::FollowSymlinks::noCycles))
        {
            const auto relative = file.getRelativePathFrom (folder);

            if (! is_valid_utf8 (relative))
            {
                log_left_out (folder, file, "its file name is not valid UTF-8");
                continue;
            }

            if (! is_regular_file (file))
            {
                log_left_out (folder, file, "it is not a regular file");
                continue;
            }

            // Only the ending goes: a ".preset" elsewhere in the path, or a
            // dot before the ending, is part of the name that leads back here.
            names.add (relative.dropLastCharacters ((int) std::strlen (preset_suffix))
                               .replace (juce::File::getSeparatorString(), "/"));
        }
    }

    // What a part of a preset's path must be: the parts before the last are
    // folders, the last one is the preset file itself.
    enum class EntryKind { folder, preset_file };

    bool is_entry_of_kind (const juce::File& entry, EntryKind kind)
    {
        return kind == EntryKind::folder ? entry.isDirectory() : is_regular_file (entry);
    }

    // The existing entry of a folder whose name equals the part ignoring letter
    // case and that is of the kind asked for (a plain file named like a folder
    // part, or a folder named like the preset file, is no match); the exact
    // spelling when there is none. Preset names ignore case even where the file
    // system does not.
    juce::File child_ignoring_case (const juce::File& folder, const juce::String& part, EntryKind kind)
    {
        // Not getChildFile: a part such as "~x" would be taken as a home folder.
        const juce::File exact (folder.getFullPathName() + juce::File::getSeparatorString() + part);

        if (is_entry_of_kind (exact, kind) || ! folder.isDirectory())
            return exact;

        const auto wanted = kind == EntryKind::folder ? juce::File::findDirectories : juce::File::findFiles;

        for (const auto& entry : folder.findChildFiles (wanted, false, "*", juce::File::FollowSymlinks::yes))
            if (entry.getFileName().equalsIgnoreCase (part) && is_entry_of_kind (entry, kind))
                return entry;

        return exact;
    }

    // The preset file of the parts of a path below a presets folder, each part
    // found ignoring letter case; the last part gets the ending added (not in
    // place of an extension it has: mix.2 is mix.2.preset). Empty when that
    // lies outside the folder.
    juce::File preset_file_of_parts (const juce::File& folder, const juce::StringArray& parts)
    {
        if (parts.isEmpty())
            return {};

        auto file = folder;

        for (int i = 0; i < parts.size(); ++i)
            file = i < parts.size() - 1 ? child_ignoring_case (file, parts[i], EntryKind::folder)
                                        : child_ignoring_case (file, parts[i] + preset_suffix, EntryKind::preset_file);

        return file.isAChildOf (folder) ? file : juce::File();
    }

    // The file of a name as the list shows it: its "/" parts as the file
    // names they are (a first part "~x" is a file of that name, not a home
    // folder). Empty when a part other than the last is ".." (the file system
    // would climb with it).
    juce::File listed_preset_file_in (const juce::File& folder, const juce::String& name)
    {
        if (folder == juce::File())
            return {};

        auto parts = juce::StringArray::fromTokens (name, "/", "");

        // The file ".preset" is listed as the empty name.
        if (parts.isEmpty())
            parts.add ({});

        for (int i = 0; i < parts.size() - 1; ++i)
            if (parts[i] == "..")
                return {};

        return preset_file_of_parts (folder, parts);
    }

    // The file a name is saved as: its legal form as a path below the folder,
    // where ".." parts climb and an absolute path stays one. Empty when that
    // leads out of the folder.
    juce::File saved_preset_file_in (const juce::File& folder, const juce::String& name)
    {
        if (folder == juce::File())
            return {};

        const auto path = folder.getChildFile (juce::File::createLegalPathName (name));

        if (! path.isAChildOf (folder))
            return {};

        return preset_file_of_parts (folder, juce::StringArray::fromTokens (path.getRelativePathFrom (folder),
                                                                             juce::File::getSeparatorString(), ""));
    }

    // Writes the whole block and makes sure all of it reached the file: a short
    // write (a full disk) leaves the stream's status untouched.
    bool write_whole_file (const juce::File& file, const juce::MemoryBlock& data)
    {
        {
            juce::FileOutputStream out (file);

            if (! out.openedOk())
                return false;

            if (data.getSize() > 0 && ! out.write (data.getData(), data.getSize()))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return file.getSize() == (juce::int64) data.getSize();
    }

    // Renaming within one folder replaces the target in one step; when it
    // fails the target is untouched. (The framework's replace falls back to
    // deleting the target and copying when the rename fails.)
    bool replace_file (const juce::File& source, const juce::File& target)
    {
        std::error_code error;
        std::filesystem::rename (std::filesystem::u8path (source.getFullPathName().toStdString()),
                                 std::filesystem::u8path (target.getFullPathName().toStdString()),
                                 error);
        return ! error;
    }

    juce::String trim_blanks (const juce::String& text)
    {
        static const juce::String blanks (" \t\n\v\f\r");
        return text.trimCharactersAtStart (blanks).trimCharactersAtEnd (blanks);
    }
} // namespace

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (PresetManager)

PresetManager::~PresetManager()
{
    clearSingletonInstance();
}

juce::File PresetManager::get_presets_folder (bool factory) const
{
    if (! factory)
        return presets_below (vq::user_data_folder (false).getFullPathName());

    auto* settings = vq::AppProperties::getInstance()->getUserSettings();
    return presets_below (settings->getValue (factory_library_key,
                                              vq::user_data_folder (true).getFullPathName()));
}

juce::StringArray PresetManager::list_presets()
{
    auto& cache = list_cache();

    // A host's audio thread must not wait for a scan, nor do one.
    if (on_audio_thread())
        return cache.preset_list_cache.read();

    const std::lock_guard<std::mutex> guard (cache.lock);

    const auto now = cache.clock != nullptr ? cache.clock() : juce::Time::currentTimeMillis();

    if (now - cache.last_preset_scan_ms <= rescan_interval_ms)
        return cache.preset_list_cache.read();

    cache.last_preset_scan_ms = now;

    juce::StringArray names;
    collect_names (get_presets_folder (true), names);
    collect_names (get_presets_folder (false), names);

    // The first of names equal ignoring case stays: a factory name keeps its spelling.
    names.removeDuplicates (true);
    names.sort (true);

    cache.preset_list_cache.publish (names);
    return names;
}

juce::MemoryBlock PresetManager::load_preset (const juce::String& name)
{
    // No listed name is such a name; a name of other bytes finds no file.
    if (! is_valid_utf8 (name))
        return {};

    // A listed name leads to its file as it stands; a name as it was saved
    // leads to the file that saving made of it.
    juce::File file;

    for (const auto& folder : { get_presets_folder (false), get_presets_folder (true) })
        for (const auto& candidate : { listed_preset_file_in (folder, name), saved_preset_file_in (folder, name) })
            if (file == juce::File() && is_regular_file (candidate))
                file = candidate;

    juce::MemoryBlock data;

    if (file != juce::File() && ! file.loadFileAsData (data))
        data.reset();

    return data;
}

bool PresetManager::save_preset (const juce::String& name, const juce::MemoryBlock& data)
{
    // A preset saved under such a name could never be listed.
    if (! is_valid_utf8 (name))
        return false;

    const auto target = saved_preset_file_in (get_presets_folder (false), name);

    if (target == juce::File())
        return false;

    const auto folder = target.getParentDirectory();
    folder.createDirectory(); // a failure shows when the bytes cannot be written

    // The new bytes go beside the old preset first and replace it only when
    // all of them are on disk, so a failing write never costs the user's preset.
    // The temporary name is hidden and of a fixed length, so it fits wherever
    // the preset's own name fits, and its ending keeps a half-written file out
    // of the preset list.
    const juce::TemporaryFile temporary (target, folder.getChildFile ("." + juce::Uuid().toString() + ".saving"));

    return write_whole_file (temporary.getFile(), data)
        && replace_file (temporary.getFile(), target);
}

//==============================================================================
juce::PopupMenu PresetManager::build_preset_menu (const juce::StringArray& names)
{
    PresetMenuNode root;
    bool any_name_had_parts = false;

    for (int position = 0; position < names.size(); ++position)
    {
        // The menu offers what the list offers (list_presets leaves such
        // names out); a caller's name of other bytes is left out here too.
        if (! is_valid_utf8 (names[position]))
            continue;

        juce::StringArray parts;
        parts.addTokens (trim_blanks (names[position]), "/", "");

        if (parts.isEmpty())
            continue;

        any_name_had_parts = true;
        auto* node = &root;

        for (const auto& part : parts)
        {
            const auto key = trim_blanks (part);
            node = &node->children[key];
            node->name = key;
        }

        // Of two names that end at one node, the later one gives the ID.
        node->is_preset = true;
        node->item_id = position + 1;
    }

    if (! any_name_had_parts)
    {
        juce::PopupMenu menu;
        menu.addItem (1, "No Presets", false, false);
        return menu;
    }

    return build_menu_level (root).first;
}

std::pair<juce::PopupMenu, bool> PresetManager::build_menu_level (const PresetMenuNode& node)
{
    juce::PopupMenu menu;
    bool has_entries = false;

    for (const auto& [key, child] : node.children)
    {
        auto level = build_menu_level (child);

        if (level.second)
        {
            menu.addSubMenu (key, std::move (level.first), true);
            has_entries = true;
        }

        if (child.is_preset)
        {
            menu.addItem (child.item_id, key, true, false);
            has_entries = true;
        }
    }

    return { std::move (menu), has_entries };
}

//==============================================================================
void PresetManager::mark_current_thread_as_audio_thread() noexcept
{
    // A host that processes on the message thread (an offline render, say)
    // must not leave that thread without fresh lists.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        audio_threads.add (juce::Thread::getCurrentThreadId());
}

void PresetManager::set_clock_for_testing (std::function<juce::int64()> clock)
{
    auto& cache = list_cache();
    const std::lock_guard<std::mutex> guard (cache.lock);
    cache.clock = std::move (clock);
}

std::unique_lock<std::mutex> PresetManager::hold_cache_lock_for_testing()
{
    return std::unique_lock<std::mutex> (list_cache().lock);
}
