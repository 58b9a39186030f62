#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <dlfcn.h>

namespace
{
    int ignore_x_errors (Display*, XErrorEvent*) { return 0; }
}

int main (int argc, char** argv)
{
    // As the standalone application does: Xlib is used from the message and the
    // render threads, and a window that goes away must not kill the process.
    XInitThreads();
    XSetErrorHandler (ignore_x_errors);

   #if defined (__SANITIZE_ADDRESS__)
    // Keep Mesa's software driver mapped for the whole process: it is unloaded
    // when the last context goes, and the leak checker could then no longer
    // name (and so not tell apart) what the driver itself keeps at exit.
    // Only the leak checker needs it: loading the driver costs every test
    // process a fifth of a second, most of them draw nothing with OpenGL.
    dlopen ("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
   #endif

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::GTEST_FLAG (death_test_style) = "threadsafe";

    const juce::ScopedJuceInitialiser_GUI juce_initialiser;
    return RUN_ALL_TESTS();
}
