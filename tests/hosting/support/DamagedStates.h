#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <string>
#include <vector>

namespace quorvane_host
{
/** Everything written to the process's standard error (by the host, and by
    the module on its own threads) while the capture lives. */
class ErrorOutputCapture
{
public:
    ErrorOutputCapture();
    ~ErrorOutputCapture();

    juce::String text() const;

    /** How often the text holds `wanted`. */
    int count (const juce::String& wanted) const;

    /** Waits until the text holds `wanted` n times; the module prints on its
        own message thread. */
    bool wait_for (const juce::String& wanted, int n = 1, int timeout_ms = 30000) const;

private:
    juce::File file;
    int saved = -1;
};

/** Every parameter's value as the host sees it, but the program's. */
std::vector<float> values_of (juce::AudioPluginInstance& plugin);

/** A host's state of the instance whose component chunk carries
    `processor_data` in place of the processor's own, inside the framework
    wrapper's framing (the private-data section it appends stays as it was
    written). Empty, with a test failure, when the state has no such chunk. */
juce::MemoryBlock state_with_processor_data (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& processor_data);

/** The "Failed to load state" report as the module prints it where it shows
    no box. */
extern const juce::String failed_to_load_printed;

/** The title of that report's box. */
extern const juce::String failed_to_load_title;

/** How many mapped top-level windows of the display carry that title (the
    module's boxes live in its own framework, out of the host's reach). */
int windows_titled (const juce::String& title);

/** Documents that sent the packaged XML parser round for ever (processing
    instructions inside text), ran the host's stack out (deep nesting) or into
    time growing as the square of their length (stray ampersands), the
    entity shapes that a parser expanding entities as written must refuse, and
    states cut off inside a tag, which it took for whole ones with fewer
    parameters (or, ending in a character reference, read past). */
struct ParserShape
{
    const char* what;
    std::string document;
};

inline void PrintTo (const ParserShape& shape, std::ostream* out) { *out << shape.what; }

/** Shapes that are no document of any kind: a host or a preset handing one
    over is told "Failed to load state". */
const std::vector<ParserShape>& refused_parser_shapes();

/** Shapes that are well-formed documents holding no parameter: they load and
    change nothing. */
const std::vector<ParserShape>& harmless_parser_shapes();
}
