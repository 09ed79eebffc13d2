#include <QApplication>
#include <gmock/gmock.h>

// Test main for folders that drive real widgets: one QApplication for the
// whole executable, on the offscreen platform unless the caller chose one.
int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
