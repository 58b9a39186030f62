#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vq
{
/** The product-wide settings: a per-user settings file with an all-users file
    behind it as the fallback for keys the user's file does not hold.

    The files live in the folder "Quorvane" of the platform's application-data
    folders (the user's, and the one shared by all users). The framework's own
    file placement on Linux (~/Quorvane and /var/Quorvane) is not where this
    product keeps its data, so the two files are opened here, at the same places
    as user_data_folder names, with the options the framework keeps for us. The
    framework's settings holder is a private base, so nobody can reach its own
    (wrongly placed) files by accident. */
struct AppProperties : public juce::DeletedAtShutdown,
                       private juce::ApplicationProperties
{
    AppProperties();
    ~AppProperties() override;

    /** The per-user settings, with the all-users file as fallback. The first
        call opens both files; both are read only then. Never null. */
    juce::PropertiesFile* getUserSettings();

    /** The all-users settings; opens both files on first use. Never null. */
    juce::PropertiesFile* getCommonSettings();

    /** Saves pending changes: the user's file first, the all-users file only
        when the user's needed no saving or was saved. */
    bool saveIfNeeded();

    /** Closes both files; the next look-up opens and reads them anew. */
    void closeFiles();

    /** The options the settings files are made with. */
    using juce::ApplicationProperties::getStorageParameters;

    /** The settings file for the user (false) or for all users (true). */
    static juce::File settings_file (bool commonToAllUsers);

    /** Test support only: puts the all-users application-data folder somewhere
        else (an empty file restores the platform's folder), so tests can make
        all-users files without touching the machine's. The product never calls it.
        Files already open keep their place until closeFiles. */
    static void set_common_data_directory_for_testing (const juce::File& folder);

    JUCE_DECLARE_SINGLETON (AppProperties, false)

private:
    juce::CriticalSection files_lock;
    std::unique_ptr<juce::PropertiesFile> user_settings;
    std::unique_ptr<juce::PropertiesFile> common_settings;

    void open_files();
    static void log_if_unreadable (const juce::PropertiesFile& file);

    JUCE_DECLARE_NON_COPYABLE (AppProperties)
};

/** The product's data folder ("Quorvane" in the application data) of the user
    (false) or of all users (true). Nothing is created on disk; empty when the
    platform has no such folder. */
juce::File user_data_folder (bool commonToAllUsers);

/** True for a regular file or a link to one. Anything else under a name the
    product reads (a pipe, a device, a folder) may never end or never answer:
    opening or reading it would hold the host's thread for good. */
bool is_regular_file (const juce::File& file);

/** A file's path as the product's own log lines name it: one below the
    user's home folder as "~/" and its path from there, any other whole. The
    log goes with every error report; where the user's files lie is not for
    the server to learn. */
juce::String path_for_log (const juce::File& file);

} // namespace vq
