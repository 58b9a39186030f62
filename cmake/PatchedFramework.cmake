# The framework's modules as every target of this build compiles them.
#
# ${QUORVANE_FRAMEWORK_DIR} holds one entry per packaged module. A module with
# patches of ours (cmake/patches/<module>/*.patch, applied in name order) is a
# copy of the packaged module made at configure time with the patches applied;
# every other module is a link to the packaged one. Each module target's
# include folder and sources are then pointed at that folder, so the product
# library, both wrappers, the tests, the hosting tests, the benchmarks and the
# fuzz programs all see one and the same framework: a patched header is never
# mixed with its packaged original in one process. The packaged framework
# stays untouched.
#
# Files of a copy are rewritten only when their content changes, so a
# re-configure does not rebuild what includes them.
find_program(QUORVANE_PATCH_PROGRAM patch)
if(NOT QUORVANE_PATCH_PROGRAM)
    message(FATAL_ERROR "The program 'patch' is missing: run scripts/setup (it installs the package 'patch')")
endif()

set(QUORVANE_FRAMEWORK_DIR "${CMAKE_BINARY_DIR}/framework")
set(_framework_stage "${CMAKE_BINARY_DIR}/framework-stage")
set(_patch_root "${CMAKE_SOURCE_DIR}/cmake/patches")

file(GLOB _packaged_modules LIST_DIRECTORIES true RELATIVE "${JUCE_MODULES_DIR}" "${JUCE_MODULES_DIR}/juce_*")
file(GLOB _patched_modules LIST_DIRECTORIES true RELATIVE "${_patch_root}" "${_patch_root}/juce_*")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_patch_root}")

foreach(_patched IN LISTS _patched_modules)
    if(NOT _patched IN_LIST _packaged_modules)
        message(FATAL_ERROR "cmake/patches/${_patched}: the framework has no module of that name")
    endif()
endforeach()

file(MAKE_DIRECTORY "${QUORVANE_FRAMEWORK_DIR}")
set(QUORVANE_PATCHED_FRAMEWORK_MODULES "")

foreach(_module IN LISTS _packaged_modules)
    if(NOT IS_DIRECTORY "${JUCE_MODULES_DIR}/${_module}")
        continue()
    endif()
    set(_packaged "${JUCE_MODULES_DIR}/${_module}")
    set(_copy "${QUORVANE_FRAMEWORK_DIR}/${_module}")

    if(NOT _module IN_LIST _patched_modules)
        if(IS_SYMLINK "${_copy}")
            file(READ_SYMLINK "${_copy}" _target)
            if(_target STREQUAL _packaged)
                continue()
            endif()
        endif()
        file(REMOVE_RECURSE "${_copy}")
        file(CREATE_LINK "${_packaged}" "${_copy}" SYMBOLIC)
        continue()
    endif()

    list(APPEND QUORVANE_PATCHED_FRAMEWORK_MODULES ${_module})
    file(GLOB _patches CONFIGURE_DEPENDS "${_patch_root}/${_module}/*.patch")
    list(SORT _patches)
    # A changed patch makes the copy anew.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_patches})

    file(REMOVE_RECURSE "${_framework_stage}")
    file(COPY "${_packaged}" DESTINATION "${_framework_stage}")
    foreach(_patch IN LISTS _patches)
        execute_process(
            COMMAND "${QUORVANE_PATCH_PROGRAM}" -p1 --forward --batch --silent --input "${_patch}"
            WORKING_DIRECTORY "${_framework_stage}/${_module}"
            RESULT_VARIABLE _patch_result
            OUTPUT_VARIABLE _patch_output
            ERROR_VARIABLE _patch_output)
        if(NOT _patch_result EQUAL 0)
            message(FATAL_ERROR "${_patch} does not apply to ${_packaged} (is the framework still JUCE 7.0.5?):\n${_patch_output}")
        endif()
    endforeach()

    # A module that was a link before becomes a folder of its own.
    if(IS_SYMLINK "${_copy}")
        file(REMOVE "${_copy}")
    endif()
    file(GLOB_RECURSE _files RELATIVE "${_framework_stage}/${_module}" "${_framework_stage}/${_module}/*")
    foreach(_file IN LISTS _files)
        configure_file("${_framework_stage}/${_module}/${_file}" "${_copy}/${_file}" COPYONLY)
    endforeach()
    file(REMOVE_RECURSE "${_framework_stage}")
endforeach()

# Point every module target (and the framework's helper targets, such as the
# VST3 SDK's headers) at the copy.
get_directory_property(_framework_targets DIRECTORY "${CMAKE_SOURCE_DIR}" BUILDSYSTEM_TARGETS)
foreach(_target IN LISTS _framework_targets)
    foreach(_property IN ITEMS INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES INTERFACE_SOURCES)
        get_target_property(_values ${_target} ${_property})
        if(_values)
            # Generator expressions name the folder inside their text too.
            string(REPLACE "${JUCE_MODULES_DIR}" "${QUORVANE_FRAMEWORK_DIR}" _values "${_values}")
            set_target_properties(${_target} PROPERTIES ${_property} "${_values}")
        endif()
    endforeach()
endforeach()

# The patched framework sources that the sanitizer builds watch as they watch
# the product's own code: the mended wrappers, and the patched core module
# (with AddressSanitizer and, in the fuzz build, the fuzzer's coverage only;
# the framework's own arithmetic is not held to UBSan's rules).
set(QUORVANE_PATCHED_WRAPPER_SOURCES "")
foreach(_format IN ITEMS VST3 Standalone)
    list(APPEND QUORVANE_PATCHED_WRAPPER_SOURCES
        "${QUORVANE_FRAMEWORK_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_${_format}.cpp")
endforeach()
file(GLOB QUORVANE_PATCHED_CORE_SOURCES "${QUORVANE_FRAMEWORK_DIR}/juce_core/juce_core*.cpp")

# Source properties belong to the folder whose targets compile the source:
# every CMakeLists.txt that makes targets linking the framework calls this.
function(quorvane_instrument_patched_framework)
    quorvane_instrument_sources(${QUORVANE_PATCHED_WRAPPER_SOURCES})
    quorvane_instrument_framework_sources(${QUORVANE_PATCHED_CORE_SOURCES})
endfunction()
quorvane_instrument_patched_framework()
