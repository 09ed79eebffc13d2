#include "support/TestHome.h"

#include <QApplication>
#include <gmock/gmock.h>

// Test main for folders that drive real widgets: one QApplication for the
// whole executable, on the offscreen platform unless the caller chose one,
// and the user's settings in a fresh folder of the program's own.
int main(int argc, char* argv[])
{
    // Outlives the application object, which writes the last settings as it ends.
    const testsupport::TestHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
