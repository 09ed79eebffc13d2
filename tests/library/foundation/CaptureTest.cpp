/*
 * Captures parts of a framed widget as images and compares corner pixels, to show whether the
 * origin lies at the widget's edge or inside its border.
 */
#include "library/foundation/Capture.h"

#include <QFrame>
#include <gtest/gtest.h>

using namespace foundation;

TEST(Capture, ClientAreaStartsInsideTheFrame)
{
    QFrame frame;
    frame.setFrameStyle(QFrame::Box | QFrame::Plain);
    frame.setLineWidth(4);
    QPalette pal = frame.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    frame.setPalette(pal);
    frame.setAutoFillBackground(true);
    frame.resize(60, 40);

    const QImage client = Capture::CaptureWindow(&frame, true, 0, 0, 10, 10).toImage();
    const QImage whole = Capture::CaptureWindow(&frame, false, 0, 0, 10, 10).toImage();
    ASSERT_EQ(client.size(), QSize(10, 10));
    // The border is 4 pixels wide, so the client origin falls on the white interior, while the
    // whole widget's pixel (0, 0) is black border.
    EXPECT_EQ(QColor(client.pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(QColor(whole.pixel(0, 0)), QColor(Qt::black));
    // A zero width yields a null pixmap.
    EXPECT_TRUE(Capture::CaptureWindow(&frame, true, 0, 0, 0, 10).isNull());
}
