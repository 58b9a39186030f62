# Settings fixed when the product is built. The crash-report destination has
# no built-in value: with an empty key and host every report fails to send.
set(QUORVANE_CRASH_PUBLIC_KEY "" CACHE STRING "Public key of the error-collection project (32 hex digits)")
set(QUORVANE_CRASH_HOST "" CACHE STRING "Host name of the error-collection server")
set(QUORVANE_SITE_BASE_URL "https://quorvane.example.com" CACHE STRING
    "The maker's web site, https://host without a trailing slash")
set(QUORVANE_CRASH_ORIGIN_URL "${QUORVANE_SITE_BASE_URL}/" CACHE STRING
    "Origin URL sent with error reports (https, ending in /)")
set(QUORVANE_OPENGL_HELP_URL "https://www.khronos.org/opengl/wiki/Getting_Started#Windows" CACHE STRING
    "The page that explains how to get OpenGL drivers")

# Build facts, read from git at configure time.
find_package(Git QUIET)
set(_commit "0000000000000000000000000000000000000000")
set(_commit_message "commit ${_commit}\nAuthor: unknown\nDate:   unknown\n\n    (not built from a git checkout)")
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse HEAD
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
        OUTPUT_VARIABLE _git_commit OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE _git_rc ERROR_QUIET)
    if(_git_rc EQUAL 0 AND _git_commit MATCHES "^[0-9a-f]+$")
        set(_commit "${_git_commit}")
        execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 "--format=commit %H%nAuthor: %an <%ae>%nDate:   %ad%n%n    %s"
            WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
            OUTPUT_VARIABLE _commit_message OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
string(TIMESTAMP _build_date "%Y-%m-%dT%H:%M:%S.%f")

# C++ raw string literals keep every character of the texts as it is.
set(QUORVANE_BUILD_COMMIT "${_commit}")
set(QUORVANE_BUILD_DATE "${_build_date}")
set(QUORVANE_BUILD_COMMIT_MESSAGE "${_commit_message}")
set(QUORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in"
               "${QUORVANE_GENERATED_DIR}/BuildSettings.h" @ONLY)
