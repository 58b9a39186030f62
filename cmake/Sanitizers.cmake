# QUORVANE_SANITIZE instruments the build.
#
# ThreadSanitizer must see every access, the framework's included (its atomics
# are what orders its threads), so thread instruments every source.
#
# AddressSanitizer and UBSan instrument the product's own sources and the
# tests; the framework's module sources are compiled exactly as in the release
# build. The runtime still watches every allocation and every access the
# product makes, and the framework's objects can be shared with the release
# build through a compiler cache, which halves the time of the build.
option(QUORVANE_FUZZ "Build the fuzz programs of fuzz/ (clang, with QUORVANE_SANITIZE=address)" OFF)
set(QUORVANE_SANITIZER_OPTIONS "")
set(_quorvane_sanitizers "")
if(QUORVANE_SANITIZE)
    string(REPLACE "," ";" _quorvane_sanitizers "${QUORVANE_SANITIZE}")
    foreach(_s IN LISTS _quorvane_sanitizers)
        if(NOT _s MATCHES "^(address|undefined|thread|leak)$")
            message(FATAL_ERROR "QUORVANE_SANITIZE: unknown sanitizer '${_s}'")
        endif()
    endforeach()
    if("thread" IN_LIST _quorvane_sanitizers AND "address" IN_LIST _quorvane_sanitizers)
        message(FATAL_ERROR "QUORVANE_SANITIZE: thread and address cannot be combined")
    endif()
    set(QUORVANE_SANITIZER_OPTIONS "-fsanitize=${QUORVANE_SANITIZE}" -fno-omit-frame-pointer -O1 -g1)
    if("undefined" IN_LIST _quorvane_sanitizers)
        list(APPEND QUORVANE_SANITIZER_OPTIONS -fno-sanitize-recover=undefined)
    endif()
    if(QUORVANE_FUZZ)
        if(NOT "address" IN_LIST _quorvane_sanitizers OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
            message(FATAL_ERROR "QUORVANE_FUZZ needs clang and QUORVANE_SANITIZE with address")
        endif()
        # The fuzzer's coverage goes where the sanitizers go; its main is
        # linked into the fuzz programs only (fuzz/CMakeLists.txt).
        list(APPEND QUORVANE_SANITIZER_OPTIONS -fsanitize=fuzzer-no-link)
    endif()
    add_link_options("-fsanitize=${QUORVANE_SANITIZE}")
    if("thread" IN_LIST _quorvane_sanitizers)
        add_compile_options(${QUORVANE_SANITIZER_OPTIONS})
    endif()
    message(STATUS "Quorvane: sanitizers ${QUORVANE_SANITIZE}")
endif()

function(_quorvane_instruments_per_source out)
    if(QUORVANE_SANITIZE AND NOT "thread" IN_LIST _quorvane_sanitizers)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# The product's own sources in a target that also compiles framework modules.
function(quorvane_instrument_sources)
    _quorvane_instruments_per_source(_per_source)
    if(_per_source)
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${QUORVANE_SANITIZER_OPTIONS}")
    endif()
endfunction()

# A target of the product's own sources only (tests, benchmarks).
function(quorvane_instrument_target target)
    _quorvane_instruments_per_source(_per_source)
    if(_per_source)
        target_compile_options(${target} PRIVATE ${QUORVANE_SANITIZER_OPTIONS})
    endif()
endfunction()

# Framework sources that the address and fuzz builds watch too (patched
# modules of ours): AddressSanitizer and the fuzzer's coverage, at the
# framework's own optimisation.
function(quorvane_instrument_framework_sources)
    _quorvane_instruments_per_source(_per_source)
    if(_per_source AND "address" IN_LIST _quorvane_sanitizers)
        set(_options -fsanitize=address -fno-omit-frame-pointer)
        if(QUORVANE_FUZZ)
            list(APPEND _options -fsanitize=fuzzer-no-link)
        endif()
        set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${_options}")
    endif()
endfunction()
