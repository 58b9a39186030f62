#include "support/BrowserStandIn.h"
#include "support/TestSupport.h"

#include "BuildSettings.h"
#include "UI/WebLinks.h"

#include <gtest/gtest.h>

using quorvane_test::StreamCapture;

namespace
{
using LinkLaunches = quorvane_test::BrowserStandIn;

// Each expected launch ends with this string, joined by "?" or by "&" when the address already has
// a query.
const juce::String campaign = quorvane_test::BrowserStandIn::campaign;

// The name becomes the test suffix. The lambdas build their URLs only when the test body calls
// them.
struct Accepted
{
    const char* name;
    std::function<juce::URL()> url;
    std::function<juce::String()> launched;
};

class LinkOpened : public LinkLaunches, public ::testing::WithParamInterface<Accepted> {};

TEST_P (LinkOpened, ReachesTheSystemWithTheCampaignAppended)
{
    StreamCapture err (StreamCapture::Stream::err);
    open_url (GetParam().url());

    // wait_for_launches (1) is compared with a one-element array, so the address must arrive
    // exactly once and unchanged apart from the appended campaign.
    EXPECT_EQ (wait_for_launches (1), juce::StringArray (GetParam().launched()));
    EXPECT_EQ (err.text(), "");
}

// For example, "/?utm_medium=newsletter" already has a query, so the campaign joins with "&" and
// the existing medium is kept.
INSTANTIATE_TEST_SUITE_P (
    Addresses, LinkOpened,
    ::testing::Values (
        // The parameters follow the whole address, its fragment included.
        Accepted { "OpenGlHelpPage", [] { return juce::URL (opengl_help_url); },
                   [] { return opengl_help_url + "?" + campaign; } },
        Accepted { "SupportPage", [] { return support_contact_url(); },
                   [] { return site_base_url + "/support/contact/?" + campaign; } },
        Accepted { "KeepsAnExistingMedium", [] { return juce::URL (site_base_url + "/?utm_medium=newsletter"); },
                   [] { return site_base_url + "/?utm_medium=newsletter&" + campaign; } },
        Accepted { "NoticeBrowseButton",
                   [] { return juce::URL (site_base_url + "/").withParameter ("utm_source", "plugin")
                                                              .withParameter ("utm_medium", "plugin")
                                                              .withParameter ("utm_campaign", "no-opengl-screen"); },
                   [] { return site_base_url + "/?utm_source=plugin&utm_medium=plugin&utm_campaign=no-opengl-screen&" + campaign; } },
        Accepted { "PlainHttp", [] { return juce::URL ("http://example.org/page"); },
                   [] { return "http://example.org/page?" + campaign; } },
        // The launcher runs through the shell, inside double quotes.
        Accepted { "ShellCharactersEncoded", [] { return juce::URL ("https://example.org/a\"b$HOME`id`\\c"); },
                   [] { return "https://example.org/a%22b%24HOME%60id%60%5Cc?" + campaign; } }),
    [] (const auto& info) { return std::string (info.param.name); });

// The uppercase and mixed-case schemes show that the scheme match is case-sensitive.
TEST_F (LinkLaunches, RefusesEverythingButHttpAndHttps)
{
    const char* const refused[] = {
        "HTTPS://quorvane.example.com/",
        "Http://quorvane.example.com/",
        "mailto:support@example.com",
        "ftp://example.com/file.txt?a=b",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "",
    };

    for (const auto* address : refused)
    {
        // A fresh capture per address checks each refusal message on its own.
        StreamCapture err (StreamCapture::Stream::err);
        open_url (juce::URL (address));

        EXPECT_EQ (err.text(), std::string ("security exception - someone injected a mall-formed URL: '") + address + "'\n"
                               "We're not going to open that one!\n");
    }

    // A launch after them: once it has arrived, it must be the only one.
    open_url (juce::URL ("https://example.org/last"));
    EXPECT_EQ (settled_launches (1), juce::StringArray ("https://example.org/last?" + campaign));
}

TEST (Links, ConfigurationValues)
{
    EXPECT_EQ (product_slug(), "quorvane");

    EXPECT_EQ (site_base_url, quorvane_build::site_base_url);
    EXPECT_TRUE (site_base_url.startsWith ("https://"));
    // Without a trailing slash, appending "/support/contact/" gives a single slash.
    EXPECT_FALSE (site_base_url.endsWith ("/"));

    EXPECT_EQ (opengl_help_url, quorvane_build::opengl_help_url);
    EXPECT_TRUE (opengl_help_url.startsWith ("https://"));
    EXPECT_TRUE (opengl_help_url.endsWith ("/opengl/wiki/Getting_Started#Windows"));

    // toString (true) includes parameters, so this also checks that the support address carries
    // none.
    EXPECT_EQ (support_contact_url().toString (true), site_base_url + "/support/contact/");
}
} // namespace
