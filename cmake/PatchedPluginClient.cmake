# The framework's VST3 wrapper, mended for state chunks a host hands over
# damaged. At configure time the packaged plug-in client module is copied into
# the build tree and the patches of cmake/patches/ are applied to the copy;
# only the VST3 wrapper target compiles the copy. The packaged framework stays
# as it is and everything else still compiles against it.

find_program(QUORVANE_PATCH_EXECUTABLE patch)
if(NOT QUORVANE_PATCH_EXECUTABLE)
    message(FATAL_ERROR "The program 'patch' is missing: run scripts/setup")
endif()

set(QUORVANE_PLUGIN_CLIENT_PATCHES "${CMAKE_SOURCE_DIR}/cmake/patches/vst3-private-data-size.patch")

get_target_property(_quorvane_module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_quorvane_client "${_quorvane_module_path}/juce_audio_plugin_client")
set(_quorvane_stage "${CMAKE_BINARY_DIR}/patched-framework/stage")
set(_quorvane_copy "${CMAKE_BINARY_DIR}/patched-framework/juce_audio_plugin_client")

# The copy holds the VST3 wrapper and its entry file. The wrapper includes the
# module's utility headers by relative paths; the copy's utility folder is a
# link to the packaged one, so those headers stay the same files (their
# include guards are "#pragma once") as the ones the module header includes.
file(REMOVE_RECURSE "${_quorvane_stage}")
file(MAKE_DIRECTORY "${_quorvane_stage}")
file(COPY "${_quorvane_client}/VST3" "${_quorvane_client}/juce_audio_plugin_client_VST3.cpp"
     DESTINATION "${_quorvane_stage}")
file(MAKE_DIRECTORY "${_quorvane_copy}")
if(NOT IS_SYMLINK "${_quorvane_copy}/utility")
    file(REMOVE_RECURSE "${_quorvane_copy}/utility")
    file(CREATE_LINK "${_quorvane_client}/utility" "${_quorvane_copy}/utility" SYMBOLIC)
endif()

foreach(_patch IN LISTS QUORVANE_PLUGIN_CLIENT_PATCHES)
    execute_process(
        COMMAND "${QUORVANE_PATCH_EXECUTABLE}" -p1 --forward --batch --no-backup-if-mismatch -i "${_patch}"
        WORKING_DIRECTORY "${_quorvane_stage}"
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _output
        ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "The patch ${_patch} does not apply to ${_quorvane_client}:\n${_output}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_patch}")
endforeach()

# Copied file by file only when the content changed, so a new configure run
# does not rebuild the wrapper.
file(GLOB_RECURSE _quorvane_staged RELATIVE "${_quorvane_stage}" "${_quorvane_stage}/*")
foreach(_file IN LISTS _quorvane_staged)
    configure_file("${_quorvane_stage}/${_file}" "${_quorvane_copy}/${_file}" COPYONLY)
endforeach()

get_target_property(_quorvane_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
set(_quorvane_original "${_quorvane_client}/juce_audio_plugin_client_VST3.cpp")
if(NOT _quorvane_original IN_LIST _quorvane_vst3_sources)
    message(FATAL_ERROR "The VST3 wrapper target does not compile ${_quorvane_original} (it has: ${_quorvane_vst3_sources})")
endif()
# Every format's source is listed (each compiles to nothing for the others);
# only the VST3 one is redirected.
list(TRANSFORM _quorvane_vst3_sources REPLACE "^${_quorvane_original}$" "${_quorvane_copy}/juce_audio_plugin_client_VST3.cpp")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_quorvane_vst3_sources}")
message(STATUS "Quorvane: VST3 wrapper compiled from ${_quorvane_copy}")

# The sanitizer builds watch the mended code as they watch the product's own.
quorvane_instrument_sources("${_quorvane_copy}/juce_audio_plugin_client_VST3.cpp")
