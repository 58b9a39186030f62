// The whole path of a state a VST3 host restores: the bytes handed to
// IComponent::setState, read by the module's wrapper (its private section at
// the end) and then by the processor.
#include "FuzzSupport.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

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

            defaults = get_state();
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
        juce::MemoryBlock defaults;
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

    c.set_state (c.defaults.getData(), c.defaults.getSize());
    const auto before = Component::document_of (c.get_state());

    c.set_state (data, size);
    const auto after = Component::document_of (c.get_state());

    // The processor gets the whole block or a start of it; when not even the
    // whole block holds a document, nothing of the processor may change.
    if (after != before
        && juce::XmlDocument (juce::MemoryInputStream (data, size, false).readEntireStreamAsString()).getDocumentElement() == nullptr)
        quorvane_fuzz::fail ("a chunk without a document changed the processor's state");

    return 0;
}
