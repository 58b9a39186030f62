#include "AppProperties.h"

#include <filesystem>

namespace vq
{
namespace
{
    const char* const product_name = "Quorvane";

    juce::PropertiesFile::Options make_options (const juce::String& suffix, bool commonToAllUsers)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = product_name;
        options.filenameSuffix = suffix;
        options.folderName = product_name;
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = commonToAllUsers;
        return options;
    }

    juce::PropertiesFile::Options settings_options (bool commonToAllUsers)
    {
        auto options = make_options ("settings", commonToAllUsers);
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
        options.processLock = nullptr;
        return options;
    }

    juce::CriticalSection common_override_lock;
    juce::File common_override;

    juce::File application_data_directory (bool commonToAllUsers)
    {
        if (commonToAllUsers)
        {
            const juce::ScopedLock sl (common_override_lock);

            if (common_override != juce::File())
                return common_override;
        }

        return juce::File::getSpecialLocation (commonToAllUsers ? juce::File::commonApplicationDataDirectory
                                                                : juce::File::userApplicationDataDirectory);
    }

    // Where the options' default file lies: the application-data folder, the
    // product's folder in it, then "<applicationName>.<suffix>". Empty when the
    // platform has no application-data folder.
    juce::File default_file (const juce::PropertiesFile::Options& options)
    {
        const auto base = application_data_directory (options.commonToAllUsers);

        if (base == juce::File())
            return {};

        const auto folder = base.getChildFile (options.folderName.isNotEmpty() ? options.folderName
                                                                               : options.applicationName);

        return options.filenameSuffix.startsWithChar ('.')
                   ? folder.getChildFile (options.applicationName).withFileExtension (options.filenameSuffix)
                   : folder.getChildFile (options.applicationName + "." + options.filenameSuffix);
    }
} // namespace

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (AppProperties)

AppProperties::AppProperties()
{
    // The framework sets commonToAllUsers per file when it opens them.
    setStorageParameters (settings_options (false));
}

AppProperties::~AppProperties()
{
    saveIfNeeded();
    clearSingletonInstance();
    closeFiles();
}

void AppProperties::open_files()
{
    auto options = getStorageParameters();

    if (user_settings == nullptr)
    {
        options.commonToAllUsers = false;
        user_settings = std::make_unique<juce::PropertiesFile> (default_file (options), options);
        log_if_unreadable (*user_settings);
    }

    if (common_settings == nullptr)
    {
        options.commonToAllUsers = true;
        common_settings = std::make_unique<juce::PropertiesFile> (default_file (options), options);
        log_if_unreadable (*common_settings);
    }

    user_settings->setFallbackPropertySet (common_settings.get());
}

void AppProperties::log_if_unreadable (const juce::PropertiesFile& file)
{
    // The file's values are then the defaults (or the all-users file's);
    // the damaged file stays as it is until a changed setting replaces it.
    // Anything but a regular file under the name (a pipe, a device, a folder)
    // is never opened: reading it might never finish.
    if (file.isValidFile())
        return;

    const auto path = path_for_log (file.getFile());

    if (! is_regular_file (file.getFile()))
        juce::Logger::writeToLog ("Settings file left unread, it is not a regular file: " + path);
    else
        juce::Logger::writeToLog ("Settings file could not be read, its settings are left at their defaults: " + path);
}

juce::PropertiesFile* AppProperties::getUserSettings()
{
    const juce::ScopedLock sl (files_lock);

    if (user_settings == nullptr)
        open_files();

    return user_settings.get();
}

juce::PropertiesFile* AppProperties::getCommonSettings()
{
    const juce::ScopedLock sl (files_lock);

    if (common_settings == nullptr)
        open_files();

    return common_settings.get();
}

bool AppProperties::saveIfNeeded()
{
    const juce::ScopedLock sl (files_lock);

    return (user_settings == nullptr || user_settings->saveIfNeeded())
        && (common_settings == nullptr || common_settings->saveIfNeeded());
}

void AppProperties::closeFiles()
{
    const juce::ScopedLock sl (files_lock);

    // The user's file points at the all-users one: it goes first.
    user_settings.reset();
    common_settings.reset();
}

juce::File AppProperties::settings_file (bool commonToAllUsers)
{
    return default_file (settings_options (commonToAllUsers));
}

void AppProperties::set_common_data_directory_for_testing (const juce::File& folder)
{
    const juce::ScopedLock sl (common_override_lock);
    common_override = folder;
}

//==============================================================================
juce::File user_data_folder (bool commonToAllUsers)
{
    // The suffix never shows: only the folder of the default file is wanted.
    const auto file = default_file (make_options ("preset", commonToAllUsers));

    return file == juce::File() ? juce::File() : file.getParentDirectory();
}

bool is_regular_file (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), error);
}

juce::String path_for_log (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();

    // A home of "/" (or none) would put every path "below" it.
    if (home.isEmpty() || home == juce::File::getSeparatorString())
        return path;

    if (path == home)
        return "~";

    if (path.startsWith (home + juce::File::getSeparatorString()))
        return "~" + path.substring (home.length());

    return path;
}

} // namespace vq
