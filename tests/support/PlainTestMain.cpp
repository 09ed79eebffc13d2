#include "support/TestHome.h"

#include <gmock/gmock.h>

// Test main for folders without widgets: the user's settings in a fresh
// folder of the program's own, as in the programs that drive widgets.
int main(int argc, char* argv[])
{
    const testsupport::TestHome home;
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
