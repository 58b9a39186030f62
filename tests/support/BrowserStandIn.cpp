#include "support/BrowserStandIn.h"

#include "support/TestSupport.h"

#include <cstdlib>

namespace quorvane_test
{
juce::File BrowserStandIn::folder, BrowserStandIn::record;
juce::String BrowserStandIn::previous_path;

void BrowserStandIn::SetUpTestSuite()
{
    folder = juce::File::createTempFile ("links");
    ASSERT_TRUE (folder.createDirectory());
    record = folder.getChildFile ("launched");

    const auto launcher = folder.getChildFile ("xdg-open");
    // The loop runs once per argument, and the quoting keeps an address that holds spaces on one
    // line.
    ASSERT_TRUE (launcher.replaceWithText ("#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> '"
                                           + record.getFullPathName() + "'\n",
                                           false, false, "\n"));
    ASSERT_TRUE (launcher.setExecutePermission (true));

    previous_path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", (folder.getFullPathName() + ":" + previous_path).toRawUTF8(), 1);
}

void BrowserStandIn::TearDownTestSuite()
{
    ::setenv ("PATH", previous_path.toRawUTF8(), 1);
    folder.deleteRecursively();
}

void BrowserStandIn::SetUp()
{
    // The script recreates the record on its next launch through >>.
    record.deleteFile();
}

juce::StringArray BrowserStandIn::wait_for_launches (int n)
{
    juce::StringArray lines;

    auto read = [&]
    {
        lines.clear();
        // The file is reread whole on each check, and a missing file reads as no lines.
        lines.addLines (record.loadFileAsString());
        lines.removeEmptyStrings();
        return lines.size() >= n;
    };

    pump_until (read, 20000);

    return lines;
}

juce::StringArray BrowserStandIn::settled_launches (int n)
{
    // The second wait returns at once when enough lines are there, after 300 ms in which further
    // launches could have been written.
    wait_for_launches (n);
    pump_messages (300);
    return wait_for_launches (n);
}
} // namespace quorvane_test
