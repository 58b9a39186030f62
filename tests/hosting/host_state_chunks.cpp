#include "support/ComponentState.h"
#include "support/PluginHost.h"

#include <gtest/gtest.h>

using namespace quorvane_host;

/* The component state a host stores ends in the framework's private section:
   8 zero bytes, the section's data, its size as 8 bytes little-endian, and the
   identifier "JUCEPrivateData". The module's wrapper reads that trailer before
   the processor sees anything, so every byte of it is outside input. */
namespace
{
    constexpr const char* identifier = "JUCEPrivateData";
    constexpr size_t identifier_size = 15;

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = load_quorvane (48000.0, 512, &error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // component-state-1.4.498.bin is what IComponent::getState gave in a build
    // of 1.4.498 before the wrapper was mended, after a host had set these
    // values on a fresh instance.
    const std::pair<const char*, float> fixture_changes[] = {
        { "maxDb", 0.9f }, { "refresh", 0.25f }, { "peaks", 1.0f }, { "channel", 1.0f }, { "spectro", 1.0f }, { "minDb", 0.3f }
    };

    juce::MemoryBlock read_fixture()
    {
        juce::MemoryBlock bytes;
        juce::File (QUORVANE_TEST_SOURCE_DIR "/hosting/data/component-state-1.4.498.bin").loadFileAsData (bytes);
        return bytes;
    }

    size_t size_field_offset (const juce::MemoryBlock& state)
    {
        return state.getSize() - identifier_size - 8;
    }

    // Where the processor's document ends and the private section starts.
    size_t document_size (const juce::MemoryBlock& state)
    {
        const auto* bytes = static_cast<const char*> (state.getData());
        uint64_t private_size = 0;
        std::memcpy (&private_size, bytes + size_field_offset (state), 8);
        return size_field_offset (state) - (size_t) private_size - 8;
    }

    // The state's bytes with the saving instance's slot blanked out.
    juce::String without_slot (const juce::MemoryBlock& state)
    {
        const auto text = state.toString();
        const auto start = text.indexOf ("<PARAM id=\"instanceId\"");
        if (start < 0)
            return text;
        return text.replaceSection (start, text.indexOf (start, "/>") + 2 - start, "<instanceId/>")
             + juce::String::toHexString (static_cast<const char*> (state.getData()) + document_size (state),
                                          (int) (state.getSize() - document_size (state)));
    }
}

TEST (HostingStateChunks, TheStateOfAnEarlierBuildLoadsAsBeforeAndIsWrittenBackTheSame)
{
    const auto fixture = read_fixture();
    ASSERT_GT (fixture.getSize(), identifier_size + 16);
    ASSERT_EQ (std::memcmp (static_cast<const char*> (fixture.getData()) + fixture.getSize() - identifier_size, identifier, identifier_size), 0);

    auto p = load();
    ASSERT_NE (p, nullptr);
    set_component_state (*p, fixture);

    for (auto& [name, value] : fixture_changes)
        EXPECT_NEAR (find_parameter (*p, name)->getValue(), value, 1e-4f) << name;

    // Written back the same, but for the slot the loading instance took.
    const auto again = component_state (*p);
    EXPECT_EQ (without_slot (again), without_slot (fixture)) << again.toString();
}

TEST (HostingStateChunks, AStateWithoutThePrivateSectionLoadsTheSameParameters)
{
    const auto fixture = read_fixture();
    const auto document = document_size (fixture);
    ASSERT_LT (document, fixture.getSize());

    auto with_section = load();
    auto without_section = load();
    ASSERT_NE (with_section, nullptr);
    ASSERT_NE (without_section, nullptr);

    set_component_state (*with_section, fixture);
    set_component_state (*without_section, fixture.getData(), document);

    EXPECT_EQ (parameter_values (*without_section), parameter_values (*with_section));
    for (auto& [name, value] : fixture_changes)
        EXPECT_NEAR (find_parameter (*without_section, name)->getValue(), value, 1e-4f) << name;
}

// What a chunk does to an instance that holds the default state: either the
// whole fixture is loaded, or nothing changes at all.
class DamagedChunks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fixture = read_fixture();
        ASSERT_GT (fixture.getSize(), identifier_size + 16);
        instance = load();
        ASSERT_NE (instance, nullptr);
        defaults = component_state (*instance);
        default_values = parameter_values (*instance);

        set_component_state (*instance, fixture);
        fixture_values = parameter_values (*instance);
        ASSERT_NE (fixture_values, default_values);

        const auto text = juce::String::fromUTF8 (static_cast<const char*> (fixture.getData()), (int) document_size (fixture));
        document_end = (size_t) (text.indexOf ("</QuorvaneState>") + 16);
        ASSERT_GT (document_end, 16u);
    }

    void expect_outcome (const juce::MemoryBlock& chunk, bool loads, const juce::String& what)
    {
        set_component_state (*instance, defaults);
        ASSERT_EQ (parameter_values (*instance), default_values) << what;

        set_component_state (*instance, chunk);
        EXPECT_EQ (parameter_values (*instance), loads ? fixture_values : default_values)
            << what << (loads ? ": should load the document" : ": should change nothing");
    }

    static juce::MemoryBlock slice (const juce::MemoryBlock& block, size_t start, size_t end)
    {
        return juce::MemoryBlock (static_cast<const char*> (block.getData()) + start, end - start);
    }

    juce::MemoryBlock fixture, defaults;
    std::vector<float> default_values, fixture_values;
    size_t document_end = 0;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_F (DamagedChunks, EachByteOfTheSizeFieldDamagedNeverReadsOutsideTheChunk)
{
    const auto field = size_field_offset (fixture);

    const uint8_t damage[] = { 0xff, 0x80, 0x7f, 0x01, 0x00 };
    for (size_t byte = 0; byte < 8; ++byte)
    {
        for (auto value : damage)
        {
            juce::MemoryBlock damaged (fixture);
            auto* bytes = static_cast<uint8_t*> (damaged.getData());
            if (bytes[field + byte] == value)
                continue;
            bytes[field + byte] = value;

            // A size that fits takes that many bytes off the end of the
            // processor's part; one that does not fit is ignored and the
            // processor gets the whole chunk, its document intact.
            uint64_t size = 0;
            std::memcpy (&size, bytes + field, 8);
            const bool fits = size <= field - 8;
            const auto handed_over = fits ? field - 8 - size : damaged.getSize();

            expect_outcome (damaged, handed_over >= document_end,
                            "size byte " + juce::String ((int) byte) + " = " + juce::String ((int) value));
        }
    }
}

TEST_F (DamagedChunks, ChunksCutShortLoadOnlyWhileTheirDocumentIsWhole)
{
    // Cut anywhere in the section, the chunk no longer ends in the identifier
    // and goes to the processor whole; cut inside the document, it is refused.
    const auto total = fixture.getSize();
    const auto section = document_size (fixture);
    struct Case { size_t length; bool loads; };
    const Case cases[] = {
        { 0, false }, { 1, false }, { 8, false }, { identifier_size, false }, { identifier_size + 8, false },
        { document_end / 2, false },
        { document_end, true }, { section, true }, { section + 8, true }, { total - identifier_size - 8, true },
        { total - identifier_size, true }, { total - 1, true },
    };
    for (const auto& c : cases)
        expect_outcome (slice (fixture, 0, c.length), c.loads, "cut to " + juce::String ((int) c.length));
}

TEST_F (DamagedChunks, ChunksDamagedBeforeAnIntactSectionChangeNothing)
{
    const auto total = fixture.getSize();
    const auto section = document_size (fixture);

    // The start lost: once less than the section's size is left in front of
    // the trailer, its size field no longer fits.
    for (size_t dropped : { section, section + 1, section + 4, section + 8, total - identifier_size - 8, total - identifier_size })
        expect_outcome (slice (fixture, dropped, total), false, "first " + juce::String ((int) dropped) + " bytes lost");

    // The document overwritten, its length kept.
    {
        juce::MemoryBlock changed (fixture);
        std::memset (changed.getData(), 'x', section);
        expect_outcome (changed, false, "document overwritten");
    }
    {
        juce::MemoryBlock changed (fixture);
        static_cast<char*> (changed.getData())[0] = '\0';
        expect_outcome (changed, false, "first byte zero");
    }

    // The document replaced by a shorter text: the size still fits.
    juce::MemoryOutputStream other;
    other << "not a state";
    other.write (static_cast<const char*> (fixture.getData()) + section, total - section);
    expect_outcome (other.getMemoryBlock(), false, "another document");
}

TEST_F (DamagedChunks, ASizeReachingOutsideTheChunkIsIgnored)
{
    // Every size that could reach outside the chunk, from just too big to the
    // largest; under AddressSanitizer any read outside fails the test.
    const auto field = size_field_offset (fixture);
    const uint64_t sizes[] = { field - 7, field, field + 1, fixture.getSize(), (uint64_t) 1 << 31, (uint64_t) 1 << 32,
                               ((uint64_t) 1 << 63) - 1, (uint64_t) 1 << 63, ~(uint64_t) 0, ~(uint64_t) 0 - field };
    for (auto size : sizes)
    {
        juce::MemoryBlock damaged (fixture);
        std::memcpy (static_cast<char*> (damaged.getData()) + field, &size, 8);
        expect_outcome (damaged, true, "size " + juce::String ((juce::int64) size));
    }
}
