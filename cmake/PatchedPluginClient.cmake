# The framework's plug-in client module as the deliverables compile it: a copy
# of the packaged module, made at configure time, with the patches of
# cmake/patches/juce_audio_plugin_client/ applied in name order. The packaged
# module stays untouched and is what every other target compiles against.
# Files of the copy are rewritten only when their content changes, so a
# re-configure does not rebuild the wrappers.
find_program(QUORVANE_PATCH_PROGRAM patch)
if(NOT QUORVANE_PATCH_PROGRAM)
    message(FATAL_ERROR "The program 'patch' is missing: run scripts/setup (it installs the package 'patch')")
endif()

set(_client_module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_client_stage "${CMAKE_BINARY_DIR}/framework-stage")
set(_client_copy "${CMAKE_BINARY_DIR}/framework/juce_audio_plugin_client")

file(GLOB _client_patches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/patches/juce_audio_plugin_client/*.patch")
list(SORT _client_patches)

file(REMOVE_RECURSE "${_client_stage}")
file(COPY "${_client_module}" DESTINATION "${_client_stage}")

foreach(_patch IN LISTS _client_patches)
    execute_process(
        COMMAND "${QUORVANE_PATCH_PROGRAM}" -p1 --forward --batch --silent --input "${_patch}"
        WORKING_DIRECTORY "${_client_stage}/juce_audio_plugin_client"
        RESULT_VARIABLE _patch_result
        OUTPUT_VARIABLE _patch_output
        ERROR_VARIABLE _patch_output)
    if(NOT _patch_result EQUAL 0)
        message(FATAL_ERROR "${_patch} does not apply to ${_client_module} (is the framework still JUCE 7.0.5?):\n${_patch_output}")
    endif()
endforeach()

file(GLOB_RECURSE _client_files RELATIVE "${_client_stage}/juce_audio_plugin_client" "${_client_stage}/juce_audio_plugin_client/*")
foreach(_file IN LISTS _client_files)
    configure_file("${_client_stage}/juce_audio_plugin_client/${_file}" "${_client_copy}/${_file}" COPYONLY)
endforeach()
file(REMOVE_RECURSE "${_client_stage}")

foreach(_format IN ITEMS VST3 Standalone)
    if(TARGET juce_audio_plugin_client_${_format})
        get_target_property(_sources juce_audio_plugin_client_${_format} INTERFACE_SOURCES)
        list(TRANSFORM _sources REPLACE "^${_client_module}/" "${_client_copy}/")
        set_target_properties(juce_audio_plugin_client_${_format} PROPERTIES INTERFACE_SOURCES "${_sources}")
    endif()
endforeach()

# The sanitizer builds watch the mended wrappers as they watch the product's
# own code.
foreach(_format IN ITEMS VST3 Standalone)
    quorvane_instrument_sources("${_client_copy}/juce_audio_plugin_client_${_format}.cpp")
endforeach()

# The copy's own headers must be the ones found (the module header included
# both from the copy and from the packaged module would define everything
# twice): its folder goes first on the wrapper targets' include path.
function(quorvane_use_patched_plugin_client)
    foreach(_format IN ITEMS VST3 Standalone)
        if(TARGET Quorvane_${_format})
            target_include_directories(Quorvane_${_format} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/framework")
        endif()
    endforeach()
endfunction()
