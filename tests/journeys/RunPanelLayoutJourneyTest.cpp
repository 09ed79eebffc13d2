// The Run panel after a run, in a narrow window (853 px wide, a 16:9 screen
// of 480 lines) and at the usual size: every caption and figure it shows can
// be read whole, and no control runs past the panel's edge.
#include "JourneyFixture.h"

#include "library/runner/ctlRun.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStringList>

#include <algorithm>

namespace journeys {
namespace {

// The labels of the panel whose text does not fit the room they were
// given, and the visible controls that reach past the panel's right or
// bottom edge; one "name: text" each.
QStringList CutOrOutside(QWidget& panel)
{
    QStringList found;
    const QRect inside = panel.rect();
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&panel) || widget->width() <= 0)
            continue;
        const QRect at(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
        auto* label = qobject_cast<QLabel*>(widget);
        const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName();
        const QString what = name + QStringLiteral(": ") + (label ? label->text() : QString());
        if (!inside.contains(at)) {
            found << what + QStringLiteral(" (outside the panel)");
            continue;
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // The caption and the style's margins around it.
            const int needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')))
                               + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            if (button->width() < needed)
                found << name + QStringLiteral(": ") + button->text();
            continue;
        }
        if (!label || label->text().trimmed().isEmpty())
            continue;
        const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                            : label->sizeHint().width() <= label->width();
        if (!fits)
            found << what;
    }
    return found;
}

class RunPanelLayoutJourney : public JourneyFixture, public testing::WithParamInterface<sampleruns::SampleCase> {
protected:
    void TearDown() override
    {
        Shell().Form()->resize(1280, 860);
        QApplication::processEvents();
        JourneyFixture::TearDown();
    }
};

TEST_P(RunPanelLayoutJourney, EveryCaptionAndFigureIsShownWholeInANarrowAndAUsualWindow)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("20")));
    for (const int width : {853, 1280}) {
        SCOPED_TRACE(width);
        Shell().Form()->resize(width, 800);
        QApplication::processEvents();
        runner::ctlRun* panel = RunPanel(window);
        ASSERT_NE(panel, nullptr);
        QApplication::processEvents();
        ASSERT_TRUE(panel->isVisible());
        // The status line of the run's end shrinks away before it hides.
        auto* status = panel->findChild<QLabel*>(QStringLiteral("lblVal(3)"));
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(Shell().WaitFor([status] { return status->isHidden() || status->maximumWidth() == QWIDGETSIZE_MAX; }));
        EXPECT_LE(panel->minimumSizeHint().width(), panel->width()) << "the panel is cut at its right edge";
        const QStringList cut = CutOrOutside(*panel);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RunPanelLayoutJourney, testing::ValuesIn(sampleruns::kSamples),
                         [](const testing::TestParamInfo<sampleruns::SampleCase>& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace journeys
