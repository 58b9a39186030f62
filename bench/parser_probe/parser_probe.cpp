// The framework's part of a state load (the bytes read as text, the text
// parsed as a document), built into a library of its own from one copy of the
// core module: the packaged one or ours. Everything of the framework stays
// inside the library; only the probe is exported, under the name
// QUORVANE_PROBE_NAME, so both builds live in one process beside the
// product's own framework.
#include <juce_core/juce_core.h>

extern "C" __attribute__ ((visibility ("default"))) int QUORVANE_PROBE_NAME (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    juce::XmlDocument document (in.readEntireStreamAsString());
    const auto xml = document.getDocumentElement();
    return xml != nullptr ? xml->getNumChildElements() : -1;
}
