#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace quorvane_test
{
/** A stand-in for the system's browser launcher, first on PATH for the whole
    suite: it writes each argument it gets as a line of a file. */
class BrowserStandIn : public ::testing::Test
{
public:
    /** The campaign that every opened address ends with. */
    static inline const juce::String campaign { "utm_medium=plugin&utm_source=quorvane" };

protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    /** Forgets the launches of an earlier test. */
    void SetUp() override;

    /** The lines the launcher has written once there are at least n of them
        (or the time is up). Runs the message loop while it waits, so clicks
        posted to it are delivered. */
    static juce::StringArray wait_for_launches (int n);

    /** Every line written once n have come and a while has passed in which
        more could have come. */
    static juce::StringArray settled_launches (int n);


private:
    static juce::File folder, record;
    static juce::String previous_path;
};
} // namespace quorvane_test
