// The whole path of a state a VST3 host restores: the bytes handed to
// IComponent::setState, read by the module's wrapper (its private section at
// the end) and then by the processor.
#include "FuzzSupport.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

// After the X headers above, which the framework's headers that it includes
// would otherwise leave out.
#include "StateSupport.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstring>
#include <memory>
#include <optional>

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace
{
    using namespace Steinberg;

    struct Component
    {
        Component()
        {
            quorvane_fuzz::sandbox();
            quorvane_fuzz::initialise_framework();

            component = quorvane_fuzz::without_crash_handlers ([]
            {
                Vst::IComponent* made = nullptr;
                auto* factory = GetPluginFactory();
                for (int32 i = 0; i < factory->countClasses() && made == nullptr; ++i)
                {
                    PClassInfo info {};
                    if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                        factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&made));
                }
                if (made == nullptr || made->initialize (nullptr) != kResultOk)
                    quorvane_fuzz::fail ("the module made no component");
                return made;
            });

            // The module's own message thread would show a box for each
            // refused state; as a host that drives the loop itself, the
            // fuzzer never runs it.
            event_loop = std::make_unique<juce::HostDrivenEventLoop>();

            // Each input is loaded over values that are none of the
            // defaults, so that a value reset to its default shows.
            const auto away = quorvane_fuzz::state::away_document();
            set_state (away.toRawUTF8(), away.getNumBytesAsUTF8());
            start = get_state();
        }

        juce::MemoryBlock get_state() const
        {
            MemoryStream stream;
            if (component->getState (&stream) != kResultOk)
                quorvane_fuzz::fail ("getState failed");
            return juce::MemoryBlock (stream.getData(), (size_t) stream.getSize());
        }

        void set_state (const void* data, size_t size) const
        {
            MemoryStream stream;
            int32 written = 0;
            if (size > 0)
                stream.write (const_cast<void*> (data), (int32) size, &written);
            stream.seek (0, IBStream::kIBSeekSet, nullptr);
            component->setState (&stream);
        }

        // The part of a chunk that the module's wrapper hands to the
        // processor: all of it, but for a private section at its end whose
        // size fits (a zero marker, the data, its size, the identifier).
        static juce::MemoryBlock processor_part (const void* data, size_t size)
        {
            const size_t identifier = std::strlen ("JUCEPrivateData");
            const auto* bytes = static_cast<const char*> (data);
            if (size >= identifier + 8 && std::memcmp (bytes + size - identifier, "JUCEPrivateData", identifier) == 0)
            {
                uint64_t section = 0;
                std::memcpy (&section, bytes + size - identifier - 8, 8);
                const uint64_t trailer = identifier + 8;
                if (size >= trailer + 8 && section <= size - trailer - 8)
                    return juce::MemoryBlock (data, (size_t) (size - section - trailer - 8));
            }
            return juce::MemoryBlock (data, size);
        }

        // The processor's document of a state the module wrote itself.
        static juce::MemoryBlock document_of (const juce::MemoryBlock& state)
        {
            const auto* bytes = static_cast<const char*> (state.getData());
            const size_t trailer = std::strlen ("JUCEPrivateData") + 8;
            if (state.getSize() < trailer + 8)
                quorvane_fuzz::fail ("the module wrote a state without its private section");
            uint64_t section = 0;
            std::memcpy (&section, bytes + state.getSize() - trailer, 8);
            return juce::MemoryBlock (bytes, state.getSize() - trailer - (size_t) section - 8);
        }

        Vst::IComponent* component = nullptr;
        std::unique_ptr<juce::HostDrivenEventLoop> event_loop;
        juce::MemoryBlock start;
    };

    Component& subject()
    {
        static Component c;
        return c;
    }

    quorvane_fuzz::SandboxCleanup cleanup;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    subject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quorvane_fuzz::current_input().replaceAll (data, size);
    auto& c = subject();

    c.set_state (c.start.getData(), c.start.getSize());
    const auto before = Component::document_of (c.get_state());

    c.set_state (data, size);
    const auto after = Component::document_of (c.get_state());

    // The processor gets the whole block or a start of it; when not even the
    // whole block holds a document, nothing of the processor may change.
    if (after != before
        && juce::XmlDocument (juce::MemoryInputStream (data, size, false).readEntireStreamAsString()).getDocumentElement() == nullptr)
        quorvane_fuzz::fail ("a chunk without a document changed the processor's state");

    // What the module saves gives every parameter a finite value in its
    // range, and the values the processor's part gives no value to (the
    // slot among them, which the module saves) are those of before.
    std::map<juce::String, float> values_before, values_after;
    if (const auto* fault = quorvane_fuzz::state::fault_of_saved (before.toString(), &values_before))
        quorvane_fuzz::fail (fault);
    if (const auto* fault = quorvane_fuzz::state::fault_of_saved (after.toString(), &values_after))
        quorvane_fuzz::fail (fault);

    const auto part = size > 0 ? Component::processor_part (data, size) : juce::MemoryBlock();
    const auto named = quorvane_fuzz::state::named_ids (part.getData(), part.getSize());
    for (const auto& p : quorvane_fuzz::state::parameters())
        if (! (named && named->count (p.id) > 0) && values_after[p.id] != values_before[p.id])
            quorvane_fuzz::fail ("a chunk changed a parameter its document gives no value");

    quorvane_fuzz::run_posted_messages();
    return 0;
}
