# The product's code lives in one library target, `Quorvane` (the plug-in's
# shared code), that the VST3 module, the standalone application, the tests
# and the benchmarks all link, so a change is compiled once and every test
# exercises the shipped code.

juce_add_plugin(Quorvane
    PRODUCT_NAME "Quorvane"
    COMPANY_NAME "[OSTRAVEN]"
    COMPANY_WEBSITE "${QUORVANE_SITE_BASE_URL}/"
    BUNDLE_ID "com.ostraven.quorvane"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE OSTV
    PLUGIN_CODE QLQV
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Analyzer
    NEEDS_CURL TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE QUORVANE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/Source/*.cpp"
    "${CMAKE_SOURCE_DIR}/presets/*.cpp"
    "${CMAKE_SOURCE_DIR}/AboutScreen/*.cpp"
    "${CMAKE_SOURCE_DIR}/vq_utils/*.cpp"
    "${CMAKE_SOURCE_DIR}/vq_debugging/*.cpp")
target_sources(Quorvane PRIVATE ${QUORVANE_SOURCES})
quorvane_instrument_sources(${QUORVANE_SOURCES})

target_include_directories(Quorvane PUBLIC
    "${CMAKE_SOURCE_DIR}"
    "${CMAKE_SOURCE_DIR}/Source"
    "${QUORVANE_GENERATED_DIR}"
    "${QUORVANE_GLM_INCLUDE_DIR}")

target_compile_definitions(Quorvane PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_LOG_ASSERTIONS=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=0
    QUORVANE_VERSION_STRING="${PROJECT_VERSION}")

target_link_libraries(Quorvane
    PRIVATE
        juce::juce_audio_utils
        juce::juce_opengl
        juce::juce_recommended_config_flags
    PUBLIC
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        PkgConfig::QUORVANE_CODECS
        PkgConfig::QUORVANE_FFTW
        Threads::Threads)

# The fuzz build registers no crash or terminate handler of ours: the
# sanitizer reports the fault and the fuzzer keeps the input that caused it.
if(QUORVANE_FUZZ)
    target_compile_definitions(Quorvane PUBLIC QUORVANE_NO_CRASH_HANDLERS=1)
endif()

# Back-traces name their frames only when the symbols are exported.
target_link_options(Quorvane INTERFACE -rdynamic)

# Tests and benchmarks see the framework exactly as the library was compiled
# against it (same module headers, same configuration macros). The plug-in
# wrappers get theirs from the framework's own set-up.
function(quorvane_link_product target)
    target_link_libraries(${target} PRIVATE Quorvane)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Quorvane,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Quorvane,COMPILE_DEFINITIONS>)
endfunction()

# The resource table: shader sources and images compiled into the module and
# looked up by name (BinaryData::getNamedResource).
file(GLOB QUORVANE_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/resources/*.vert"
    "${CMAKE_SOURCE_DIR}/resources/*.frag"
    "${CMAKE_SOURCE_DIR}/resources/*.svg")
if(QUORVANE_RESOURCE_FILES)
    list(SORT QUORVANE_RESOURCE_FILES)
    juce_add_binary_data(QuorvaneResources HEADER_NAME BinaryData.h NAMESPACE BinaryData
        SOURCES ${QUORVANE_RESOURCE_FILES})
    # The generator only watches its file list; a changed resource must re-run it.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORVANE_RESOURCE_FILES})
    target_link_libraries(Quorvane PUBLIC QuorvaneResources)
endif()

# The user-interface font, Source Sans Pro Light version 2.020 (293,220 bytes),
# compiled in as a byte array of its own, outside the resource table.
# scripts/setup fetches it into the build tree and checks the same checksum.
# A plain variable, not a cache entry: a build tree configured before the font
# changed keeps the old file's path in its cache, which must not win.
set(QUORVANE_FONT_FILE "${CMAKE_SOURCE_DIR}/build/deps/fonts/SourceSansPro-Light.ttf")
set(QUORVANE_FONT_SHA256 8d9cd89e3cdbcc08f95fea442b3ce366958ba30104d678e9604126e5fd2565d8)
if(NOT EXISTS "${QUORVANE_FONT_FILE}")
    message(FATAL_ERROR "The font ${QUORVANE_FONT_FILE} is missing: run scripts/setup")
endif()
file(SHA256 "${QUORVANE_FONT_FILE}" _quorvane_font_sha256)
if(NOT _quorvane_font_sha256 STREQUAL QUORVANE_FONT_SHA256)
    message(FATAL_ERROR "The font ${QUORVANE_FONT_FILE} is not Source Sans Pro Light 2.020: run scripts/setup")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUORVANE_FONT_FILE}")
juce_add_binary_data(QuorvaneFonts HEADER_NAME QuorvaneFonts.h NAMESPACE QuorvaneFonts
    SOURCES "${QUORVANE_FONT_FILE}")
target_link_libraries(Quorvane PUBLIC QuorvaneFonts)
