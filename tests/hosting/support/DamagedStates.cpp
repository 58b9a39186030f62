/*
 * Support for tests that hand the module damaged state. One part redirects the process's standard
 * error to a temp file so tests can count printed reports and wait for them. Another searches the
 * X display for report boxes by title, and another splices arbitrary bytes in where the
 * processor's data sits in a host state. The file also builds fixed sets of malformed and harmless
 * XML documents. The capture must live across the calls it watches, and its destructor restores
 * the stream and echoes what it caught.
 */
#include "DamagedStates.h"

#include "PluginHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace quorvane_host
{
// Flushes first so text already buffered goes to the real stream, then keeps a duplicate of
// descriptor 2 in saved and points descriptor 2 at the temp file; the redirection is process-wide,
// so output from every thread lands there.
ErrorOutputCapture::ErrorOutputCapture()
    : file (juce::File::createTempFile ("stderr"))
{
    std::fflush (stderr);
    saved = ::dup (STDERR_FILENO);
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (fd, STDERR_FILENO);
    ::close (fd);
}

// Restores the saved descriptor before printing, so the captured text is echoed to the real
// standard error and stays in the test log.
ErrorOutputCapture::~ErrorOutputCapture()
{
    std::fflush (stderr);
    ::dup2 (saved, STDERR_FILENO);
    ::close (saved);
    std::cerr << "(captured standard error)\n" << text() << std::flush;
    file.deleteFile();
}

juce::String ErrorOutputCapture::text() const
{
    return file.loadFileAsString();
}

int ErrorOutputCapture::count (const juce::String& wanted) const
{
    const auto all = text();
    int found = 0;

    // Each search resumes after the previous match, so matches never overlap: in "aaaa" the text
    // "aa" counts twice, not three times.
    for (int i = all.indexOf (wanted); i >= 0; i = all.indexOf (i + wanted.length(), wanted))
        ++found;

    return found;
}

bool ErrorOutputCapture::wait_for (const juce::String& wanted, int n, int timeout_ms) const
{
    // The deadline is on the 32-bit millisecond counter; between checks the message loop is pumped
    // so a report printed on the message thread can arrive.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;

    while (count (wanted) < n)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        pump_messages (20);
    }

    return true;
}

std::vector<float> values_of (juce::AudioPluginInstance& plugin)
{
    // The wrapper's program parameter follows the host's program change, not
    // the state.
    std::vector<float> values;
    for (auto* param : plugin.getParameters())
        if (param->getName (100) != "Program")
            values.push_back (param->getValue());
    return values;
}

juce::MemoryBlock state_with_processor_data (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& processor_data)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
    {
        ADD_FAILURE() << "the host's state holds no component chunk";
        return {};
    }

    juce::MemoryBlock chunk;
    chunk.fromBase64Encoding (component->getAllSubText());

    // The chunk ends with: 8 zero bytes, the private data, its size (8 bytes)
    // and the magic text.
    const juce::String magic ("JUCEPrivateData");
    const auto magic_size = (size_t) magic.length();
    // The chunk must at least hold the magic text and the two 8-byte fields around the private
    // data before its tail can be read.
    if (chunk.getSize() < magic_size + 16
        || juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + chunk.getSize() - magic_size, (int) magic_size) != magic)
    {
        ADD_FAILURE() << "the component chunk does not end with the wrapper's private section";
        return {};
    }

    juce::uint64 private_size = 0;
    // The size field sits just before the magic text and is copied as raw bytes in host byte
    // order.
    std::memcpy (&private_size, static_cast<const char*> (chunk.getData()) + chunk.getSize() - magic_size - 8, 8);
    // The tail to keep is 8 zero bytes, the private data, its 8-byte size and the magic; with 20
    // bytes of private data and the 15-character magic that is 20 + 16 + 15 = 51 bytes.
    const auto framing = (size_t) private_size + 16 + magic_size;

    juce::MemoryBlock damaged (processor_data);
    // Everything before that tail, which is the processor's own data, is dropped and replaced by
    // processor_data.
    damaged.append (static_cast<const char*> (chunk.getData()) + chunk.getSize() - framing, framing);

    // The chunk is stored as base64 text inside the host's XML, so the old text has to be removed
    // before the new encoding is added.
    component->deleteAllTextElements();
    component->addTextElement (damaged.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

const juce::String failed_to_load_printed = "***** Failed to load state *****\nThe given data does not appear to be valid XML.\n";
const juce::String failed_to_load_title = "Failed to load state";

int windows_titled (const juce::String& title)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return 0;

    int found = 0;

    // Managed or not, a box is a child of the root or of a frame that is.
    std::function<void (Window, int)> visit = [&] (Window window, int depth)
    {
        // The framework names its windows in UTF-8, which XFetchName does not read.
        XTextProperty name {};
        XWindowAttributes attributes {};

        if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
        {
            const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (name.value), (int) name.nitems);

            // Only windows that are mapped and viewable count, so a box that was created and then
            // hidden or closed is not counted.
            if (text == title && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
                ++found;

            XFree (name.value);
        }

        if (depth == 0)
            return;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
                visit (children[i], depth - 1);

            if (children != nullptr)
                XFree (children);
        }
    };

    // Depth 2 visits the root, then its children at depth 1, then their children at depth 0, where
    // the recursion stops; deeper windows are never inspected.
    visit (DefaultRootWindow (display), 2);
    XCloseDisplay (display);
    return found;
}

namespace
{
    std::string repeated (const std::string& piece, int times)
    {
        std::string result;
        result.reserve (piece.size() * (size_t) times);
        for (int i = 0; i < times; ++i)
            result += piece;
        return result;
    }

    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
}

const std::vector<ParserShape>& refused_parser_shapes()
{
    static const auto shapes = []
    {
        std::string doubling = "<!DOCTYPE QuorvaneState [<!ENTITY a0 \"lol\"> ";
        // Each level repeats the previous entity's reference ten times, so a9 expands to 10^9
        // copies of a0.
        for (int level = 1; level <= 9; ++level)
            doubling += "<!ENTITY a" + std::to_string (level) + " \"" + repeated ("&a" + std::to_string (level - 1) + ";", 10) + "\"> ";
        doubling += "]><QuorvaneState>&a9;</QuorvaneState>";

        return std::vector<ParserShape> {
            { "processing instruction before text, never closed", declaration + "<QuorvaneState><?x?>text" },
            { "text, processing instruction, text, never closed",
              declaration + "<QuorvaneState>\r\n  <PARAM id=\"maxDb\" value=\"3\"/>x<?p?>y" },
            { "processing instruction before an entity, never closed", declaration + "<QuorvaneState> <?p?>&amp;" },
            { "processing instruction left open inside text", declaration + "<QuorvaneState>x<?p text</QuorvaneState>" },
            { "entity that names itself",
              "<!DOCTYPE QuorvaneState [<!ENTITY e \"&e;\">]><QuorvaneState>&e;</QuorvaneState>" },
            { "entity whose markup holds itself",
              "<!DOCTYPE QuorvaneState [<!ENTITY e \"<PARAM>&e;</PARAM>\">]><QuorvaneState>&e;</QuorvaneState>" },
            { "entities that double nine times over", doubling },
            { "elements nested past any real document", repeated ("<QuorvaneState>", 50000) },
            { "text of stray ampersands", "<QuorvaneState>" + repeated ("x&", 100000) + "</QuorvaneState>" },
            { "state cut off inside the root's start tag", declaration + "\r\n<QuorvaneS" },
            { "state cut off inside a parameter's value",
              declaration + "\r\n<QuorvaneState>\r\n  <PARAM id=\"maxDb\" value=\"3.0\"/>\r\n  <PARAM id=\"c1\" value=\"1" },
            { "state cut off inside its close tag",
              declaration + "\r\n<QuorvaneState>\r\n  <PARAM id=\"maxDb\" value=\"3.0\"/>\r\n</QuorvaneSt" },
            { "value without quotes", declaration + "<QuorvaneState><PARAM id=\"maxDb\" value=3.0/></QuorvaneState>" },
            { "character reference at the end of the data", "<QuorvaneState><PARAM id=\"maxDb\" value=\"&#x3" },
        };
    }();

    return shapes;
}

const std::vector<ParserShape>& harmless_parser_shapes()
{
    // Built once and returned by reference; unlike the first entries of the refused list, both
    // documents close every tag they open.
    static const std::vector<ParserShape> shapes {
        { "processing instruction before text", declaration + "<QuorvaneState><?x?>text</QuorvaneState>" },
        { "text, processing instruction, text",
          declaration + "<QuorvaneState>x<?p?>y<?q?>z</QuorvaneState>" },
    };
    return shapes;
}
}
