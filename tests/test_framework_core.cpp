// The core framework module as the product compiles it (with our patches):
// text that is not valid UTF-8 is never walked past its ends, the XML parser
// ends on every document, folders named only with dots are searched, and
// binary values and trees read from damaged data end with the data. In the
// address build this module is instrumented, so a read or write outside a
// text fails the test there.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
//==============================================================================
// Byte strings that are not valid UTF-8, each a way a file name or a damaged
// document can hold them.
struct BadText
{
    const char* what;
    std::string bytes;
};

const std::vector<BadText> bad_texts = {
    { "three-byte lead with one continuation, then ASCII", "Bad\xe1\xa0-3dB" },
    { "byte-order bytes", "\xff\xfe" },
    { "lone continuation bytes (one reads as '/')", "\xa0\xaf/x" },
    { "lead byte at the very end", "ab\xe1" },
    { "four-byte lead at the end", "a\xf0" },
    { "overlong slash", "\xc0\xaf/" },
    { "continuation run longer than any character", "\xa0\xa0\xa0\xa0\xa0 " },
    { "surrogate", "\xed\xa0\x80z" },
    { "five-byte form", "x\xf8\x88\x80\x80\x80y" },
    { "continuation bytes before a break", "\x80\x80/\x80\x80" },
    { "lead bytes only", "\xe1\xe1\xe1/\xf0\xf0" },
    // Each pair reads as one replacement character, three bytes re-encoded:
    // a dozen of them come to twelve bytes more than the text holds.
    { "overlong nulls", "x\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80y" },
};

// As the file system's names reach the framework (its own assertion on
// invalid text is for the sized form).
juce::String from_bytes (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.c_str()));
}

std::string bytes_of (const juce::String& text)
{
    return std::string (text.toRawUTF8());
}

/** The byte offsets at which stepping forwards stops. */
std::vector<size_t> forward_steps (const juce::String& text)
{
    std::vector<size_t> steps;
    const auto* start = text.toRawUTF8();

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        steps.push_back ((size_t) (p.getAddress() - start));

    return steps;
}

/** The same walked backwards from the end, never before the start. */
std::vector<size_t> backward_steps (const juce::String& text)
{
    std::vector<size_t> steps;
    const auto* start = text.toRawUTF8();
    auto p = text.getCharPointer().findTerminatingNull();

    while (p.getAddress() > start)
    {
        --p;
        EXPECT_GE (p.getAddress(), start) << "stepped back before the text";
        if (p.getAddress() < start)
            break;
        steps.insert (steps.begin(), (size_t) (p.getAddress() - start));
    }

    return steps;
}

TEST (FrameworkText, BytesThatAreNotUtf8AreKeptAsTheyAre)
{
    for (const auto& [what, bytes] : bad_texts)
    {
        EXPECT_EQ (bytes_of (from_bytes (bytes)), bytes) << what;
        EXPECT_EQ (bytes_of (juce::String::fromUTF8 (bytes.data(), (int) bytes.size())), bytes) << what;
        // Copies and concatenations too.
        EXPECT_EQ (bytes_of (juce::String ("<") + from_bytes (bytes) + ">"), "<" + bytes + ">") << what;
    }
}

// A text is counted and written as the bytes it holds: counted as its
// characters re-encoded, the replacement characters of bytes that are not
// valid UTF-8 came to more bytes than there are, and writing that many read
// past the text.
TEST (FrameworkText, ATextIsCountedAndWrittenAsTheBytesItHolds)
{
    auto texts = bad_texts;
    texts.push_back ({ "valid text", "plain \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5" });

    for (const auto& [what, bytes] : texts)
    {
        const auto text = from_bytes (bytes);
        EXPECT_EQ (text.getNumBytesAsUTF8(), bytes.size()) << what;

        juce::MemoryOutputStream streamed;
        streamed << text;
        EXPECT_EQ (std::string (static_cast<const char*> (streamed.getData()), streamed.getDataSize()), bytes) << what;

        juce::MemoryOutputStream with_terminator;
        with_terminator.writeString (text);
        EXPECT_EQ (with_terminator.getDataSize(), bytes.size() + 1) << what;

        // A value written to a stream reads back as the same bytes.
        juce::MemoryOutputStream value;
        juce::var (text).writeToStream (value);
        juce::MemoryInputStream in (value.getData(), value.getDataSize(), false);
        EXPECT_EQ (bytes_of (juce::var::readFromStream (in).toString()), bytes) << what;
    }
}

TEST (FrameworkText, SteppingForwardsAndBackwardsAgreeAndStayInsideTheText)
{
    for (const auto& [what, bytes] : bad_texts)
    {
        const auto text = from_bytes (bytes);
        const auto forward = forward_steps (text);

        EXPECT_EQ (forward, backward_steps (text)) << what;
        EXPECT_EQ (forward.size(), text.length()) << what;
        EXPECT_EQ (forward.size(), text.getCharPointer().lengthUpTo ((size_t) 1000)) << what;

        for (auto offset : forward)
            EXPECT_LT (offset, bytes.size()) << what;
    }
}

TEST (FrameworkText, TokensAreCutFromTheTextItself)
{
    for (const auto& [what, bytes] : bad_texts)
    {
        const auto text = from_bytes (bytes);

        for (const char* breaks : { "/", " ", "/-" })
        {
            juce::StringArray tokens;
            tokens.addTokens (text, breaks, "");

            // Each token is a run of the text's bytes, in order, and together
            // they are no longer than the text.
            size_t position = 0, total = 0;

            for (const auto& token : tokens)
            {
                const auto piece = bytes_of (token);
                const auto found = bytes.find (piece, position);
                ASSERT_NE (found, std::string::npos) << what << ": token not in the text";
                position = found + piece.size();
                total += piece.size();
            }

            EXPECT_LE (total, bytes.size()) << what;
            EXPECT_LE ((size_t) tokens.size(), text.length() + 1) << what;
        }

        EXPECT_LE ((size_t) juce::StringArray::fromTokens (text, "/", "\"").size(), text.length() + 1) << what;
    }
}

TEST (FrameworkText, TrimmingAndSearchingStayInsideTheText)
{
    for (const auto& [what, bytes] : bad_texts)
    {
        const auto text = from_bytes (bytes);

        for (const auto& result : { text.trim(), text.trimEnd(), text.trimStart(),
                                    text.trimCharactersAtEnd (" /\t"), text.trimCharactersAtStart (" /\t"),
                                    text.upToLastOccurrenceOf ("/", false, false), text.fromLastOccurrenceOf ("/", false, false),
                                    text.replace ("/", "|"), text.substring (1, 3), text.dropLastCharacters (1) })
        {
            // (A result made anew re-encodes each stray byte as U+FFFD.)
            EXPECT_LE (std::string (result.toRawUTF8()).size(), 3 * bytes.size() + 1) << what;
        }
    }
}

TEST (FrameworkText, ValidTextWalksAsBefore)
{
    const juce::String text (juce::CharPointer_UTF8 ("K\xc3\xbcr \xe2\x82\xac/\xf0\x9f\x8e\xb9 x"));
    EXPECT_EQ (text.length(), 9);
    EXPECT_EQ (forward_steps (text), (std::vector<size_t> { 0, 1, 3, 4, 5, 8, 9, 13, 14 }));
    EXPECT_EQ (backward_steps (text), forward_steps (text));
    juce::StringArray expected;
    for (const char* token : { "K\xc3\xbcr", "\xe2\x82\xac", "\xf0\x9f\x8e\xb9", "x" })
        expected.add (juce::String (juce::CharPointer_UTF8 (token)));
    EXPECT_EQ (juce::StringArray::fromTokens (text, "/ ", ""), expected);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, bool ignore_empty_text = true)
{
    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (ignore_empty_text);
    return document.getDocumentElement();
}

// Made as bytes first: appending to a framework string finds its end anew
// each time.
juce::String repeated (const char* piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return juce::String (juce::CharPointer_UTF8 (result.c_str()));
}

// The packaged parser went round for ever on the processing instructions,
// crashed its caller's stack on the deep nesting and took time growing as
// the square of the input on the stray ampersands; the entity shapes are what
// a parser that expands entities as they are written must refuse.
struct Shape
{
    const char* what;
    juce::String document;
    const char* text_of_root; // all sub-text of the root, or null when the document is refused
};

std::vector<Shape> looping_shapes()
{
    return {
        { "processing instruction before text", "<a><?p?>text</a>", "text" },
        { "processing instruction between text", "<a>x<?p?>y</a>", "xy" },
        { "whitespace and processing instruction before an entity", "<a> <?p?>&amp;</a>", " &" },
        { "processing instruction before a comment and text", "<a><?p?><!--c-->t</a>", "t" },
        { "two processing instructions", "<a><?p?><?q x?>v</a>", "v" },
        { "processing instruction before text in a child", "<QuorvaneState><PARAM id=\"x\"><?j?>1</PARAM></QuorvaneState>", "1" },
        { "processing instruction left open inside text", "<a>x<?p text</a>", nullptr },
        { "processing instruction left open after text", "<a><?p?>x<?q", nullptr },
        { "entity that names itself", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", nullptr },
        { "two entities that name each other", "<!DOCTYPE a [<!ENTITY e \"&f;\"> <!ENTITY f \"&e;\">]><a>&e;</a>", nullptr },
        { "entity whose markup holds itself", "<!DOCTYPE a [<!ENTITY e \"<b>&e;</b>\">]><a>&e;</a>", nullptr },
        { "entities that double ten times over",
          "<!DOCTYPE a [<!ENTITY a0 \"lol\"> "
          "<!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;\"> <!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;\"> "
          "<!ENTITY a3 \"&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;\"> <!ENTITY a4 \"&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;\"> "
          "<!ENTITY a5 \"&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;\"> <!ENTITY a6 \"&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;\"> "
          "<!ENTITY a7 \"&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;\"> <!ENTITY a8 \"&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;\"> "
          "<!ENTITY a9 \"&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;\">]><a>&a9;</a>", nullptr },
        { "elements nested past any real document", repeated ("<a>", 100000) + repeated ("</a>", 100000), nullptr },
        { "elements nested past any real document, never closed", repeated ("<a>", 100000), nullptr },
        // An ampersand that no semicolon follows ends what the parser reads:
        // in a value as in text, the document is refused.
        { "attribute of stray ampersands", "<a b=\"" + repeated ("&", 200000) + "\"/>", nullptr },
        { "text of stray ampersands", "<a>" + repeated ("x&", 200000) + "</a>", nullptr },
        { "attribute of many entities", "<a b=\"" + repeated ("&amp;", 200000) + "\">x</a>", "x" },
    };
}

TEST (FrameworkXml, EveryLoopingShapeEnds)
{
    for (const auto& shape : looping_shapes())
    {
        for (bool ignore_empty_text : { true, false })
        {
            const auto root = parse (shape.document, ignore_empty_text);

            if (shape.text_of_root == nullptr)
            {
                EXPECT_EQ (root, nullptr) << shape.what;
            }
            else
            {
                ASSERT_NE (root, nullptr) << shape.what;
                EXPECT_EQ (root->getAllSubText(), juce::String (shape.text_of_root)) << shape.what;
            }
        }
    }
}

TEST (FrameworkXml, TheLoopingShapesEndInsideValueTreeToo)
{
    for (const auto& shape : looping_shapes())
    {
        const auto tree = juce::ValueTree::fromXml (shape.document);
        EXPECT_EQ (tree.isValid(), shape.text_of_root != nullptr) << shape.what;
    }
}

TEST (FrameworkXml, NestingUpToTheBoundStillParses)
{
    const auto root = parse (repeated ("<a>", 200) + "deep" + repeated ("</a>", 200));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getAllSubText(), "deep");

    int depth = 0;
    for (auto* e = root.get(); e != nullptr; e = e->getFirstChildElement())
        if (! e->isTextElement())
            ++depth;
    EXPECT_EQ (depth, 200);
}

TEST (FrameworkXml, EntitiesOfTheDocumentTypeExpandAsWritten)
{
    struct Case { const char* what; const char* document; const char* text; };
    const Case cases[] = {
        { "plain entity", "<!DOCTYPE a [<!ENTITY x \"one\">]><a>&x;</a>", "one" },
        { "entity inside an entity", "<!DOCTYPE a [<!ENTITY x \"1\"> <!ENTITY y \"a&x;b\">]><a>&y;</a>", "a1b" },
        { "two inside one", "<!DOCTYPE a [<!ENTITY x \"1\"> <!ENTITY z \"2\"> <!ENTITY y \"&x;-&z;\">]><a>[&y;]</a>", "[1-2]" },
        { "built-in entities inside one", "<!DOCTYPE a [<!ENTITY y \"&amp;&lt;\">]><a>&y;</a>", "&<" },
        { "first definition counts", "<!DOCTYPE a [<!ENTITY x \"first\"> <!ENTITY x \"second\">]><a>&x;</a>", "first" },
        { "parameter entity", "<!DOCTYPE a [<!ENTITY % p \"<!ENTITY q 'pe'>\"> %p; ]><a>&q;</a>", "pe" },
        { "entity in an attribute", "<!DOCTYPE a [<!ENTITY x \"v\">]><a b=\"[&x;]\">t</a>", "t" },
    };

    for (const auto& c : cases)
    {
        const auto root = parse (c.document);
        ASSERT_NE (root, nullptr) << c.what;
        EXPECT_EQ (root->getAllSubText(), juce::String (c.text)) << c.what;
    }

    const auto root = parse ("<!DOCTYPE a [<!ENTITY x \"v\">]><a b=\"[&x;]\"/>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("b"), "[v]");
}

TEST (FrameworkXml, DocumentsOfTheProductsKindReadBackExactly)
{
    juce::ValueTree state ("QuorvaneState");
    for (int i = 0; i < 40; ++i)
    {
        juce::ValueTree param ("PARAM");
        param.setProperty ("id", "p" + juce::String (i), nullptr);
        param.setProperty ("value", i * 0.25 - 3.0, nullptr);
        param.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("a&b<c>\"d\" \xc3\xa9")) + juce::String (i), nullptr);
        state.appendChild (param, nullptr);
    }

    const auto xml = state.toXmlString();
    const auto back = juce::ValueTree::fromXml (xml);
    ASSERT_TRUE (back.isValid());
    EXPECT_TRUE (back.isEquivalentTo (state));
}

// An attribute name stands once in an element: of a name repeated in damaged
// text the first counts, in the element and in a value tree made from it
// (which would otherwise hold two properties of one name, read as the first
// and written as the last).
TEST (FrameworkXml, ARepeatedAttributeCountsOnceTheFirst)
{
    const auto root = parse ("<a b=\"1\" c=\"x\" b=\"2\"b=\"3\"/>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumAttributes(), 2);
    EXPECT_EQ (root->getStringAttribute ("b"), "1");
    EXPECT_EQ (root->getStringAttribute ("c"), "x");

    const auto tree = juce::ValueTree::fromXml (*root);
    EXPECT_EQ (tree.getNumProperties(), 2);
    EXPECT_EQ (tree["b"].toString(), "1");
    EXPECT_EQ (juce::ValueTree::fromXml (tree.toXmlString())["b"].toString(), "1");
}

// A document that its text ends inside a tag is refused like one that ends
// anywhere else: the packaged parser took the element read so far as the
// whole document, which made a cut-off state load as one without the
// parameters that followed.
TEST (FrameworkXml, ADocumentCutOffInsideATagIsRefused)
{
    struct Case { const char* what; const char* document; const char* root_text; };
    const Case cases[] = {
        { "inside the root's name", "<?xml version=\"1.0\"?>\r\n<Quorvane", nullptr },
        { "after the root's name", "<a ", nullptr },
        { "inside a value", "<a b=\"1", nullptr },
        { "after a value", "<a b=\"1\"", nullptr },
        { "after an attribute's name", "<a b", nullptr },
        { "after the equals sign", "<a b=", nullptr },
        { "inside a child's start tag", "<a><b c=\"1\"/><b", nullptr },
        { "inside the close tag", "<a>x</a", nullptr },
        { "after the close tag's slash", "<a>x</", nullptr },
        { "inside a child's close tag", "<a><b>x</b", nullptr },
        { "value without quotes", "<a b=1>x</a>", nullptr },
        { "value without quotes before a child", "<a b=1><c/></a>", nullptr },
        { "comment inside a start tag, never closed", "<a <!--/>", nullptr },
        { "processing instruction inside a start tag, never closed", "<a <?/>", nullptr },
        { "comment between a name and its value, never closed", "<a b<!--=\"/>", nullptr },
        { "stray ampersand inside a value before the tag's end", "<a b=\"&/>", nullptr },
        { "stray ampersand at the end of a value", "<a b=\"x&\"/>", nullptr },
        { "hexadecimal reference at the end of the text", "<a b=\"&#x1", nullptr },
        { "hexadecimal reference at the end of the text in text", "<a>&#x1", nullptr },
        { "decimal reference at the end of the text", "<a b=\"&#1", nullptr },
        // Whole documents that come near these shapes still read as before.
        { "whole document", "<a b=\"1\"><c/>x</a>", "x" },
        { "close tag of another name", "<a>x</b>", "x" },
        { "empty element", "<a/>", "" },
        { "spaces before the end of a start tag", "<a b=\"1\" >x</a >", "x" },
        { "character references", "<a>&#x41;&#66;</a>", "AB" },
    };

    for (const auto& c : cases)
    {
        const auto root = parse (juce::String (juce::CharPointer_UTF8 (c.document)));
        if (c.root_text == nullptr)
            EXPECT_EQ (root, nullptr) << c.what;
        else if (root == nullptr)
            ADD_FAILURE() << c.what << " was refused";
        else
            EXPECT_EQ (root->getAllSubText(), juce::String (c.root_text)) << c.what;
    }
}

// An error that ends the parse is not undone by a warning after it (an
// unknown entity): the document would pass cut short at the error.
TEST (FrameworkXml, AnErrorStaysWhenAWarningFollows)
{
    const char* documents[] = {
        "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a b=\"&e;&x;\"/>",
        "<!DOCTYPE a [<!ENTITY e \"<b>\">]><a>&e;&x;</a>",
        "<!DOCTYPE a [<!ENTITY e \"<b c=1/>\">]><a>&e;t&x;</a>",
    };

    for (const auto* document : documents)
        EXPECT_EQ (parse (document), nullptr) << document;

    // A warning alone still lets the document through, as it always did.
    const auto root = parse ("<a b=\"&x;\">&y;</a>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("b"), "x");
}

// A value of bytes that are not valid UTF-8 is gathered whole: the entity
// after them once went missing with the bytes counted wrongly.
TEST (FrameworkXml, AValueOfInvalidBytesKeepsWhatFollowsThem)
{
    const std::string nulls = "\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80\xc0\x80";
    const auto root = parse (from_bytes ("<a b=\"" + nulls + "&amp;\">" + nulls + "&lt;</a>"));
    ASSERT_NE (root, nullptr);
    // Eleven characters (replacement characters, as the parser reads them)
    // and the entity's.
    const auto value = root->getStringAttribute ("b"), text = root->getAllSubText();
    EXPECT_EQ (value.length(), 12);
    EXPECT_TRUE (value.endsWithChar ('&')) << value;
    EXPECT_EQ (text.length(), 12);
    EXPECT_TRUE (text.endsWithChar ('<')) << text;
}

// The last character of a text that ends in a character reference is the
// last one read: the reference at the end of a string whose buffer ends right
// after it once made the parser read past that buffer.
TEST (FrameworkXml, AReferenceAtTheEndOfTheTextIsNotReadPast)
{
    for (int digits = 1; digits <= 9; ++digits)
    {
        for (const char* start : { "<a b=\"&#x", "<a>&#x", "<a b=\"&#", "<a>x&#" })
        {
            // A string's buffer is rounded up to four bytes: the lengths put
            // its terminator at each place in the last four, the last among
            // them, which only the sanitizer's guard follows.
            const std::string text = start + std::string ((size_t) digits, '1');
            EXPECT_EQ (parse (juce::String (text)), nullptr) << text;
        }
    }
}

// A text with no element in it is refused with a reason, as any other text
// that is no document.
TEST (FrameworkXml, ATextOfNoElementIsRefusedWithAReason)
{
    for (const char* text : { "   ", "hello", "<?xml version=\"1.0\"", "<!-- x", "<?pi x",
                              "<!DOCTYPE a [ <!ENTITY x \"y\"> ]>", "<?xml version=\"1.0\"?>\r\n" })
    {
        juce::XmlDocument document { juce::String (text) };
        EXPECT_EQ (document.getDocumentElement(), nullptr) << text;
        EXPECT_TRUE (document.getLastParseError().isNotEmpty()) << text;
    }
}

// A character reference that holds no number, or one cut short by the next
// element, ends where its digits end: the '<' after it still starts that
// element.
TEST (FrameworkXml, AReferenceThatIsNoNumberLeavesTheMarkupAfterIt)
{
    struct Case { const char* document; const char* text; };
    const Case cases[] = {
        { "<a>&#x<b/></a>", "" },
        { "<a>&#x4<b/></a>", "\x04" },
        { "<a>&#1<b/></a>", "\x01" },
        { "<a>&#123456789012<b/></a>", nullptr },
        { "<a>&#1234567890123<b/></a>", nullptr },
        { "<a>&#x41 <b/></a>", "A " },
    };

    for (const auto& c : cases)
    {
        const auto root = parse (c.document);
        ASSERT_NE (root, nullptr) << c.document;
        EXPECT_NE (root->getChildByName ("b"), nullptr) << c.document;
        if (c.text != nullptr)
            EXPECT_EQ (root->getAllSubText(), juce::String (c.text)) << c.document;
    }
}

// A file is first read only as far as its outer element's name to check it
// (settings files are): a start tag longer than that read, a read ending
// inside a value or before the element (a long comment), and a file of
// UTF-16 text all still load whole afterwards.
TEST (FrameworkXml, AFileCheckedForItsTagLoadsWholeWhateverItsStartHolds)
{
    const juce::TemporaryFile temporary;
    const auto& file = temporary.getFile();

    juce::String many_values = "<r";
    for (int i = 0; i < 1000; ++i)
        many_values << " a" << i << "=\"" << i << "\"";
    many_values << "><c/></r>";

    const auto long_value = "<r v=\"" + juce::String::repeatedString ("x", 9000) + "\" w=\"2\"><c/></r>";
    const auto long_comment = "<!--" + juce::String::repeatedString ("x", 9000) + "--><r v=\"1\" w=\"2\"><c/></r>";

    for (const auto& text : { many_values, long_value, long_comment })
    {
        ASSERT_TRUE (file.replaceWithText (text));
        const auto root = juce::parseXMLIfTagMatches (file, "r");
        ASSERT_NE (root, nullptr) << text.substring (0, 40);
        EXPECT_NE (root->getChildByName ("c"), nullptr);
        EXPECT_EQ (root->getNumAttributes(), text == many_values ? 1000 : 2);
        EXPECT_EQ (juce::parseXMLIfTagMatches (file, "s"), nullptr);
    }

    ASSERT_TRUE (file.replaceWithText ("<r>" + juce::String::repeatedString ("<c v=\"\u00e9\"/>", 3000) + "</r>", true, true));
    ASSERT_GT (file.getSize(), 16384);
    const auto root = juce::parseXMLIfTagMatches (file, "r");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 3000);
    EXPECT_EQ (root->getChildElement (2999)->getStringAttribute ("v"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
}

// A document type read from a file may name another file for its entities.
// That one is read only so far (a document type up to 1 MB, a parameter
// entity as far as the entities of the document may grow): a file of zeros
// far longer than that (sparse, so it costs no disk) ends the parse with an
// error instead of filling the memory.
TEST (FrameworkXml, AFileThatTheDocumentTypeNamesIsReadOnlySoFar)
{
    const juce::TemporaryFile temporary_folder;
    const auto folder = temporary_folder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto document = folder.getChildFile ("document.xml");

    const auto entities = folder.getChildFile ("entities.dtd");
    const juce::String declaration ("<!ENTITY x \"from the file\">");
    ASSERT_TRUE (document.replaceWithText ("<!DOCTYPE r SYSTEM \"entities.dtd\"><r>&x;</r>"));

    // In any encoding a text file has, and longer than the document's own
    // entities may grow.
    const std::function<bool()> writes[] = {
        [&] { return entities.replaceWithText (declaration); },
        [&] { return entities.replaceWithData ("\xef\xbb\xbf", 3) && entities.appendText (declaration); },
        [&] { return entities.replaceWithText (declaration, true, true); },
        [&] { return entities.replaceWithText ("<!-- " + juce::String::repeatedString ("long ", 2000) + "--> " + declaration); },
    };

    for (const auto& write : writes)
    {
        ASSERT_TRUE (write());
        const auto root = juce::parseXML (document);
        ASSERT_NE (root, nullptr) << entities.getSize();
        EXPECT_EQ (root->getAllSubText(), "from the file") << entities.getSize();
    }

    const auto zeros = folder.getChildFile ("zeros");
    ASSERT_TRUE (zeros.create().wasOk());
    std::filesystem::resize_file (zeros.getFullPathName().toStdString(), std::uintmax_t (1) << 32);

    for (const char* text : { "<!DOCTYPE r SYSTEM \"zeros\"><r>&x;</r>",
                              "<!DOCTYPE r [ <!ENTITY % p SYSTEM \"zeros\"> %p; ]><r>&x;</r>" })
    {
        ASSERT_TRUE (document.replaceWithText (text));
        juce::XmlDocument parser (document);
        EXPECT_EQ (parser.getDocumentElement(), nullptr) << text;
        EXPECT_EQ (parser.getLastParseError(), "entities expand too far") << text;
    }

    folder.deleteRecursively();
}

// A file that a document type names is opened only when it is a regular file
// or a link to one. Anything else under that name reads as a name of no file:
// a pipe that no one writes to held the parse in its open for ever, one that
// is held open but never sends (standard input, a terminal) in its read, and
// a device of zeros never ends. Each parse is given a bound that fails.
TEST (FrameworkXml, AFileThatTheDocumentTypeNamesIsOpenedOnlyWhenRegular)
{
    const juce::TemporaryFile temporary_folder;
    const auto folder = temporary_folder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto document = folder.getChildFile ("document.xml");
    const auto path_of = [&] (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); };

    ASSERT_TRUE (folder.getChildFile ("entities.dtd").replaceWithText ("<!ENTITY x \"from the file\">"));
    ASSERT_EQ (::symlink (path_of ("entities.dtd").c_str(), path_of ("link").c_str()), 0);
    ASSERT_EQ (::mkfifo (path_of ("pipe").c_str(), 0600), 0);
    ASSERT_EQ (::mkfifo (path_of ("silent pipe").c_str(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile ("folder").createDirectory());

    // Held open for writing, and never written to: a reader's open returns,
    // its read waits. Standard input becomes such a pipe too.
    const int silent_writer = ::open (path_of ("silent pipe").c_str(), O_RDWR);
    ASSERT_GE (silent_writer, 0);
    int standard_input[2];
    ASSERT_EQ (::pipe (standard_input), 0);
    const int saved_standard_input = ::dup (0);
    ASSERT_EQ (::dup2 (standard_input[0], 0), 0);

    const auto parsed = [&] (const juce::String& name, bool as_parameter_entity)
    {
        const auto text = as_parameter_entity ? "<!DOCTYPE r [ <!ENTITY % p SYSTEM \"" + name + "\"> %p; ]><r>&x;</r>"
                                              : "<!DOCTYPE r SYSTEM \"" + name + "\"><r>&x;</r>";
        EXPECT_TRUE (document.replaceWithText (text));

        std::pair<juce::String, juce::String> result;
        quorvane_test::expect_returns_within (20000, text.toRawUTF8(), [&]
        {
            juce::XmlDocument parser (document);
            const auto root = parser.getDocumentElement();
            result = { root == nullptr ? "no document" : root->getAllSubText(), parser.getLastParseError() };
        });
        return result;
    };

    for (const bool as_parameter_entity : { false, true })
    {
        SCOPED_TRACE (as_parameter_entity ? "a parameter entity" : "the document type");
        EXPECT_EQ (parsed ("link", as_parameter_entity).first, "from the file");

        const auto of_no_file = parsed ("no such file", as_parameter_entity);
        EXPECT_NE (of_no_file.first, "from the file");

        for (const char* name : { "pipe", "silent pipe", "/dev/stdin", "/dev/zero", "folder" })
            EXPECT_EQ (parsed (name, as_parameter_entity), of_no_file) << name;
    }

    ASSERT_EQ (::dup2 (saved_standard_input, 0), 0);
    for (const int fd : { saved_standard_input, standard_input[0], standard_input[1], silent_writer })
        ::close (fd);
    folder.deleteRecursively();
}

//==============================================================================
// Numbers are written with a point whatever the global C++ locale, which a
// host may set from the environment (std::locale::global): the number texts,
// and with them a value tree's saved properties, XML attributes and JSON (a
// text with a comma reads back as the number before it: 21,86 as 21).
TEST (FrameworkStrings, NumbersAreWrittenWithAPointUnderADecimalCommaLocale)
{
    const auto previous_c = std::string (std::setlocale (LC_ALL, nullptr));
    std::locale previous;
    try
    {
        previous = std::locale::global (std::locale ("de_DE.UTF-8"));
    }
    catch (const std::runtime_error&)
    {
        FAIL() << "the locale de_DE.UTF-8 is not installed: run scripts/setup";
    }

    std::ostringstream stream;
    stream << 21.86;
    EXPECT_EQ (stream.str(), "21,86") << "the locale writes no decimal comma";

    juce::XmlElement element ("e");
    element.setAttribute ("v", 21.86);
    juce::ValueTree tree ("t");
    tree.setProperty ("v", -99.25, nullptr);

    const std::pair<juce::String, juce::String> texts[] = {
        { juce::String (57.9), "57.9" },
        { juce::String (-99.25, 2), "-99.25" },
        { juce::String (1.5, 3, true), "1.500e+00" },
        { juce::var (21.86).toString(), "21.86" },
        { juce::JSON::toString (juce::var (21.86)), "21.86" },
        { element.getStringAttribute ("v"), "21.86" },
        { tree.createXml()->getStringAttribute ("v"), "-99.25" },
    };

    std::locale::global (previous);
    std::setlocale (LC_ALL, previous_c.c_str());

    for (const auto& [text, expected] : texts)
        EXPECT_EQ (text, expected);
    EXPECT_EQ (juce::String ("21.86").getDoubleValue(), 21.86);
}

//==============================================================================
// The pool of names that elements, attributes and identifiers share gives one
// string for one text, whichever form the text comes in, however many names
// it holds and in whatever order they arrive.
TEST (FrameworkStrings, ThePoolGivesOneStringForEachText)
{
    juce::StringPool pool;
    const auto address = [] (const juce::String& s) { return (const void*) s.toRawUTF8(); };

    const auto first = pool.getPooledString ("volume");
    const juce::String framed ("[volume]");
    const auto* inside = framed.getCharPointer().getAddress() + 1;

    EXPECT_EQ (first, "volume");
    EXPECT_EQ (address (pool.getPooledString (juce::String ("volume"))), address (first));
    EXPECT_EQ (address (pool.getPooledString (juce::StringRef ("volume"))), address (first));
    EXPECT_EQ (address (pool.getPooledString (juce::CharPointer_UTF8 (inside), juce::CharPointer_UTF8 (inside + 6))), address (first));

    for (const char* other : { "volum", "volumes", "volumf", "Volume" })
    {
        const auto pooled = pool.getPooledString (other);
        EXPECT_EQ (pooled, other);
        EXPECT_NE (address (pooled), address (first)) << other;
    }

    // Many names, each sorting before the one before it.
    std::vector<juce::String> names;
    for (int i = 20000; --i >= 0;)
        names.push_back (pool.getPooledString ("n" + juce::String (i)));
    for (int i = 0; i < 20000; ++i)
        EXPECT_EQ (address (pool.getPooledString ("n" + juce::String (i))), address (names[(size_t) (19999 - i)]));

    // Collecting drops what nothing holds, never what something does.
    pool.garbageCollect();
    EXPECT_EQ (address (pool.getPooledString ("volume")), address (first));
    EXPECT_EQ (address (pool.getPooledString ("n123")), address (names[19999 - 123]));
}

//==============================================================================
// A preset folder may be called "..."; only "." and ".." are no folders of
// their own.
TEST (FrameworkFiles, FoldersNamedOnlyWithDotsAreSearchedLikeAnyOther)
{
    const auto root = juce::File ("~").getChildFile ("dot-folders");
    root.deleteRecursively();

    juce::StringArray expected { ".../a.txt", "..../b/c.txt", "x/.../d.txt" };
    for (const auto& path : expected)
    {
        const auto file = root.getChildFile (path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("x"));
    }

    juce::StringArray found;
    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
        found.add (file.getRelativePathFrom (root));

    found.sort (false);
    expected.sort (false);
    EXPECT_EQ (found, expected);

    for (const auto& entry : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        EXPECT_TRUE (entry.getFileName() != "." && entry.getFileName() != "..");

    root.deleteRecursively();
}

// A path without a separator is its own parent: the packaged search for a
// parent folder climbed it by recursion until the stack ran out whenever the
// path was longer than the folder's (a preset name "~~~...", which a folder
// of no user leaves relative).
TEST (FrameworkFiles, AChildIsFoundOrRefusedOnEveryPath)
{
    const juce::File folder ("/a/b");
    const auto long_relative = juce::File (juce::String::repeatedString ("~", 300));
    ASSERT_FALSE (long_relative.getFullPathName().startsWithChar ('/'));

    juce::String deep ("/a/b");
    for (int i = 0; i < 2000; ++i)
        deep << "/c";

    const struct { const char* what; juce::File file; bool child; } cases[] = {
        { "file in the folder", juce::File ("/a/b/c"), true },
        { "file below the folder", juce::File ("/a/b/c/d/e"), true },
        { "the folder itself", folder, false },
        { "file beside the folder", juce::File ("/a/bc/d"), false },
        { "file above the folder", juce::File ("/a"), false },
        { "the root", juce::File ("/"), false },
        { "relative path longer than the folder's", long_relative, false },
        { "two thousand levels below the folder", juce::File (deep), true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.file.isAChildOf (folder), c.child) << c.what;

    EXPECT_TRUE (juce::File ("/a").isAChildOf (juce::File ("/")));
    EXPECT_FALSE (long_relative.isAChildOf (juce::File ("/")));
}

//==============================================================================
// Binary trees and values as the VST3 wrapper reads the private section at the
// end of a host's state. The packaged readers went round as often as a damaged
// count said (billions of times), reserved room for as many children or bytes,
// and crashed the stack on deep nesting.
juce::ValueTree tree_from (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return juce::ValueTree::readFromData (out.getData(), out.getDataSize());
}

constexpr int huge = std::numeric_limits<int>::max();

TEST (FrameworkStreams, CountsPastTheEndOfTheDataEndTheReading)
{
    const auto properties = tree_from ([] (auto& out) { out.writeString ("T"); out.writeCompressedInt (huge); });
    EXPECT_TRUE (properties.hasType ("T"));
    EXPECT_EQ (properties.getNumProperties(), 0);

    const auto children = tree_from ([] (auto& out)
    {
        out.writeString ("T");
        out.writeCompressedInt (0);
        out.writeCompressedInt (huge);
    });
    EXPECT_TRUE (children.hasType ("T"));
    EXPECT_EQ (children.getNumChildren(), 0);

    // A property whose value announces more than the data holds.
    const auto value_of = [] (int marker, const char* bytes)
    {
        return tree_from ([&] (auto& out)
        {
            out.writeString ("T");
            out.writeCompressedInt (1);
            out.writeString ("p");
            out.writeCompressedInt (huge);
            out.writeByte ((char) marker);
            out.writeString (bytes);
        }).getProperty ("p");
    };

    const auto array = value_of (7, "");
    ASSERT_TRUE (array.isArray());
    EXPECT_LE (array.size(), 1);

    const auto binary = value_of (8, "abc");
    ASSERT_NE (binary.getBinaryData(), nullptr);
    EXPECT_EQ (*binary.getBinaryData(), juce::MemoryBlock ("abc", 4)); // with its terminator
}

TEST (FrameworkStreams, NestingPastAnyRealTreeEndsTheReading)
{
    // The bound, as the XML parser's for elements.
    const int bound = 256;

    const auto nested_trees = [] (int levels)
    {
        return tree_from ([levels] (auto& out)
        {
            for (int i = 0; i < levels; ++i)
            {
                out.writeString ("a");
                out.writeCompressedInt (0);
                out.writeCompressedInt (1);
            }
            out.writeString ("a");
            out.writeCompressedInt (0);
            out.writeCompressedInt (0);
        });
    };
    const auto depth_of = [] (juce::ValueTree tree)
    {
        int depth = 0;
        for (; tree.isValid(); tree = tree.getChild (0))
            ++depth;
        return depth;
    };

    EXPECT_EQ (depth_of (nested_trees (200000)), bound);
    EXPECT_EQ (depth_of (nested_trees (bound - 1)), bound);

    juce::MemoryOutputStream out;
    for (int i = 0; i < 200000; ++i)
    {
        out.writeCompressedInt (3);
        out.writeByte (7);
        out.writeCompressedInt (1);
    }
    out.writeCompressedInt (0);

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    const auto value = juce::var::readFromStream (in);
    int depth = 0;
    for (const auto* v = &value; v->isArray() && v->size() > 0; v = &(*v)[0])
        ++depth;
    EXPECT_EQ (depth, bound);
}
} // namespace
