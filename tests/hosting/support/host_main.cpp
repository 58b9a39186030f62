/*
 * Makes X ready for threads before any X call, and keeps JUCE's GUI initialised through every
 * test.
 */
#include "support/PluginHost.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    quorvane_host::prepare_x_for_threads();

    ::testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI juce_initialiser;
    return RUN_ALL_TESTS();
}
