#include "vq_debugging/Logger.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (Assertion, ContinuesWithNextStatement)
{
    quorvane_test::StreamCapture err (quorvane_test::StreamCapture::Stream::err);
    int reached = 0;
    VQ_ASSERT (1 + 1 == 3);
    reached = 1;
    EXPECT_EQ (reached, 1);
    EXPECT_NE (err.text().find ("**** FAILED ASSERTION ****expression:1 + 1 == 3\n"), std::string::npos);
}
