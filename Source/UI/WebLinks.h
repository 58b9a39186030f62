#pragma once

#include <juce_core/juce_core.h>

/** The maker's web site: "https://" and the host name, without a trailing "/".
    Its home page is this followed by "/". */
extern const juce::String site_base_url;

/** The page that explains how to get OpenGL drivers. */
extern const juce::String opengl_help_url;

/** Opens an http or https address in the user's default browser, with the
    product's campaign parameters added; any other address is refused with a
    note on the error stream. */
void open_url (const juce::URL& url);

/** The product's name as the campaign parameters spell it: "quorvane". */
juce::String product_slug();

/** The maker's support contact page, without query parameters. */
juce::URL support_contact_url();
