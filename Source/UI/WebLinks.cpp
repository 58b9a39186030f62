#include "UI/WebLinks.h"

#include "BuildSettings.h"

#include <iostream>

const juce::String site_base_url { quorvane_build::site_base_url };
const juce::String opengl_help_url { quorvane_build::opengl_help_url };

namespace
{
    /** The browser is started through the shell with the address in double
        quotes, where these characters would still be interpreted; encoded,
        they mean the same to the browser and nothing to the shell. */
    juce::String without_shell_specials (const juce::String& address)
    {
        return address.replace ("\\", "%5C")
                      .replace ("\"", "%22")
                      .replace ("$", "%24")
                      .replace ("`", "%60");
    }
} // namespace

void open_url (const juce::URL& url)
{
    const auto address = url.toString (false);

    if (! (address.startsWith ("http://") || address.startsWith ("https://")))
    {
        std::cerr << "security exception - someone injected a mall-formed URL: '" << url.toString (true) << "'" << std::endl;
        std::cerr << "We're not going to open that one!" << std::endl;
        return;
    }

    const auto with_campaign = url.withParameter ("utm_medium", "plugin")
                                  .withParameter ("utm_source", product_slug());

    // The parameters follow the whole address text, its fragment included.
    const auto text = address + url.getAnchorString() + with_campaign.withAnchor ({}).getQueryString();

    juce::URL::createWithoutParsing (without_shell_specials (text)).launchInDefaultBrowser();
}

juce::String product_slug()
{
    return juce::String ("Quorvane").replace (" ", "-").toLowerCase();
}

juce::URL support_contact_url()
{
    return juce::URL (site_base_url + "/support/contact/");
}
