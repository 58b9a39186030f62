/*
 * Checks the embedded resource table against the files in the resources folder. It checks
 * byte-for-byte contents with a trailing zero and CR LF line ends, that the name list is exactly
 * the ten names with their file names, and that look-ups of other names return null and zero size.
 * It also checks look-up by name hash, the shader headers, and what the SVG images draw. The
 * resources array drives most tests, and table_hash recomputes the table's hash so that colliding
 * names can be built.
 */
#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
const juce::File resource_folder = juce::File (QUORVANE_TEST_SOURCE_DIR).getSiblingFile ("resources");

struct Resource
{
    const char* name;
    const char* file;
};

// Every row must have a matching embedded entry and vice versa, so adding a resource means adding
// its row here.
const Resource resources[] = {
    { "line_vert", "line.vert" },
    { "line_frag", "line.frag" },
    { "dashed_line_frag", "dashed_line.frag" },
    { "image_vert", "image.vert" },
    { "image_frag", "image.frag" },
    { "next_svg", "next.svg" },
    { "previous_svg", "previous.svg" },
    { "dropdown_svg", "dropdown.svg" },
    { "save_svg", "save.svg" },
    { "saved_svg", "saved.svg" },
};

/** The table's hash: h = h × 31 + b over the name's bytes, each taken as a
    signed 8-bit value, in wrapping unsigned 32-bit arithmetic. */
juce::uint32 table_hash (const char* name)
{
    juce::uint32 h = 0;

    // Bytes above 0x7F become negative before widening, so 0xFF adds 2^32−1, which is the same as
    // subtracting 1 modulo 2^32.
    for (auto* p = name; *p != 0; ++p)
        h = h * 31u + (juce::uint32) (juce::int32) (signed char) *p;

    return h;
}

// Callers turn CR LF into LF first, so no token keeps a stray CR.
juce::StringArray lines_of (const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    return lines;
}
} // namespace

TEST (Resources, EveryFileIsStoredWholeWithATrailingZero)
{
    for (const auto& resource : resources)
    {
        juce::MemoryBlock file;
        // ASSERT stops the whole test at the first file that cannot be loaded, not just this row.
        ASSERT_TRUE (resource_folder.getChildFile (resource.file).loadFileAsData (file)) << resource.file;

        int size = -1;
        const auto* data = BinaryData::getNamedResource (resource.name, size);
        ASSERT_NE (data, nullptr) << resource.name;
        EXPECT_EQ (size, (int) file.getSize()) << resource.name;
        EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0) << resource.name;
        // Reads one byte past the counted size: the embedded data must carry an extra zero, which
        // lets juce::String (data) below read it as a C string.
        EXPECT_EQ (data[size], '\0') << resource.name;

        // Shipped as texts with CR LF line ends, ending in a line end.
        EXPECT_TRUE (juce::String (data).endsWith ("\r\n")) << resource.name;
        // With every CR LF pair removed, any LF left would be a line that does not end in CR LF.
        EXPECT_EQ (juce::String (data).replace ("\r\n", "").containsChar ('\n'), false) << resource.name;
    }
}

TEST (Resources, TheTableHoldsExactlyTheTenNames)
{
    // A set drops duplicates, so this compares which names are present, not how many entries there
    // are.
    std::set<std::string> names (BinaryData::namedResourceList, BinaryData::namedResourceList + BinaryData::namedResourceListSize);
    std::set<std::string> expected;

    for (const auto& resource : resources)
    {
        expected.insert (resource.name);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (resource.name), resource.file);
    }

    EXPECT_EQ (names, expected);
}

TEST (Resources, LookupAnswersNullAndZeroForEveryOtherName)
{
    // Case changes, the file name, a trailing space, a prefix and the empty name must all miss, so
    // look-up needs an exact match.
    const char* const others[] = { "LINE_VERT", "Line_vert", "line_verT", "line.vert", "line_vert ", "line", "" };

    for (const auto* name : others)
    {
        // Starting at 123 proves that a miss writes zero, not just that it leaves size alone.
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << "'" << name << "'";
        EXPECT_EQ (size, 0) << "'" << name << "'";
    }

    int size = 123;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (Resources, LookupGoesByTheNameHashAlone)
{
    // Pinning two values ties table_hash to the table's own hash; otherwise the twins below would
    // prove nothing.
    EXPECT_EQ (table_hash ("line_vert"), 2498956956u);
    EXPECT_EQ (table_hash ("saved_svg"), 188137644u);

    // Raising one byte by 1 and lowering the next by 31 keeps the hash. The
    // second name needs the signed reading of its last byte (0xEB is -21).
    const std::pair<const char*, const char*> twins[] = {
        { "line_vesU", "line_vert" },
        { "saved_sz\xEB", "saved_svg" },
    };

    // In the first twin the name's last two bytes are 'r','t' (114,116) and the twin's are 's','U'
    // (115,85): 115×31+85 = 114×31+116 = 3650, so the hash is unchanged.
    for (const auto& [twin, name] : twins)
    {
        ASSERT_EQ (table_hash (twin), table_hash (name)) << twin;

        int twin_size = 0, size = 0;
        EXPECT_EQ (BinaryData::getNamedResource (twin, twin_size), BinaryData::getNamedResource (name, size)) << name;
        EXPECT_EQ (twin_size, size) << name;
    }
}

TEST (Resources, ShadersStartWithSixCommentedLinesAndNoVersionOfTheirOwn)
{
    for (const auto* name : { "line_vert", "line_frag", "dashed_line_frag", "image_vert", "image_frag" })
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        // Uses the counted size rather than the trailing zero, then turns CR LF into LF so
        // lines_of splits cleanly.
        const auto lines = lines_of (juce::String::fromUTF8 (data, size).replace ("\r\n", "\n"));

        // More than six lines, so the commented header cannot be the whole shader.
        ASSERT_GT (lines.size(), 6) << name;

        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE (lines[i].startsWith ("//")) << name << " line " << i;

        for (const auto& line : lines)
            EXPECT_FALSE (line.trimStart().startsWith ("#version")) << name;
    }
}

struct Image_case
{
    const char* name;
    int view_size;
    juce::Colour fill;
    // filled must have exactly the fill colour; empty must be fully transparent.
    juce::Point<float> filled, empty;
};

TEST (Resources, ImagesShowTheirShapes)
{
    // A point on the shape and the point where its mirror image would be.
    const Image_case cases[] = {
        { "next_svg", 48, juce::Colour (0xff818181), { 31.0f, 24.0f }, { 17.0f, 24.0f } },
        { "previous_svg", 48, juce::Colour (0xff818181), { 17.0f, 24.0f }, { 31.0f, 24.0f } },
        { "dropdown_svg", 48, juce::Colour (0xff818181), { 24.0f, 31.0f }, { 24.0f, 17.0f } },
        { "save_svg", 24, juce::Colour (0xff818181), { 5.0f, 20.0f }, { 12.0f, 15.0f } },
        { "saved_svg", 24, juce::Colour (0xff00ff00), { 9.5f, 17.0f }, { 9.5f, 9.0f } },
    };

    for (const auto& c : cases)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (c.name, size);
        ASSERT_NE (data, nullptr) << c.name;

        auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (xml, nullptr) << c.name;
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 " + juce::String (c.view_size) + " " + juce::String (c.view_size)) << c.name;

        auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr) << c.name;

        // The image is cleared and sized to the viewBox, so stretchToFit maps one unit to one
        // pixel and the case points are viewBox coordinates.
        juce::Image image (juce::Image::ARGB, c.view_size, c.view_size, true);
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        }

        // The cast truncates, so 9.5 reads pixel 9; the Graphics scope has closed, so drawing is
        // finished.
        EXPECT_EQ (image.getPixelAt ((int) c.filled.x, (int) c.filled.y), c.fill) << c.name;
        EXPECT_EQ (image.getPixelAt ((int) c.empty.x, (int) c.empty.y).getAlpha(), 0) << c.name;
    }
}
