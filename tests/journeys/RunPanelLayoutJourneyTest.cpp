// The Run panel after a run, in a narrow window (853 px wide, a 16:9 screen
// of 480 lines), at the usual size and in a small window (800 x 560): every
// caption and figure it shows can be read whole, and every control is in
// view or, in the small window, reachable by scrolling the panel's body.
#include "JourneyFixture.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/runner/ctlRun.h"
#include "library/results/ResultsText.h"
#include "platform/automation/NumberText.h"
#include "platform/controls/CommandBars.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/controls/StatusBar.h"
#include "shell/BaseChild.h"
#include "shell/MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QStringList>
#include <QTableView>

#include <algorithm>
#include <cstdlib>

namespace journeys {
namespace {

// The part of the panel the window shows: the panel's rectangle within
// every widget that holds it.
QRect ShownPart(QWidget& panel)
{
    QRect shown = panel.rect();
    for (QWidget* holder = panel.parentWidget(); holder; holder = holder->parentWidget()) {
        shown &= QRect(panel.mapFrom(holder, QPoint(0, 0)), holder->size());
        if (holder->isWindow())
            break;
    }
    return shown;
}

// The scrolled content of the panel that holds the widget, if any.
QWidget* ScrolledContent(QWidget& panel, QWidget* widget)
{
    for (QWidget* w = widget->parentWidget(); w && w != &panel; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area->widget() && area->widget()->isAncestorOf(widget) ? area->widget() : nullptr;
    return nullptr;
}

// The items of a list that its closed box cannot show whole: whichever the
// user picks is drawn in the box's text field.
QStringList CutItems(const QComboBox& list)
{
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.editable = list.isEditable();
    const int room = list.style()
                         ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list)
                         .adjusted(1, 0, -1, 0)
                         .width();
    QStringList cut;
    for (int i = 0; i < list.count(); ++i)
        if (list.fontMetrics().horizontalAdvance(list.itemText(i)) > room)
            cut << list.itemText(i);
    return cut;
}

// The labels of the panel that show a number with a lower-case exponent
// ("3.01875e-05"): every form of a number writes a capital "E".
QStringList LowerCaseExponents(QWidget& panel)
{
    static const QRegularExpression exponent(QStringLiteral("[0-9]e[-+][0-9]"));
    QStringList found;
    for (QLabel* label : panel.findChildren<QLabel*>())
        if (label->isVisibleTo(&panel) && exponent.match(label->text()).hasMatch())
            found << label->objectName() + QStringLiteral(": ") + label->text();
    return found;
}

// The labels of the panel whose text does not fit the room they were
// given, the lists whose items do not fit their box, and the visible
// controls the user cannot reach: past the part of the panel the window
// shows, or, in a scrolled part, past its content; one "name: text" each.
QStringList CutOrOutside(QWidget& panel)
{
    QStringList found;
    const QRect shown = ShownPart(panel);
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&panel) || widget->width() <= 0)
            continue;
        auto* label = qobject_cast<QLabel*>(widget);
        const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName();
        const QString what = name + QStringLiteral(": ") + (label ? label->text() : QString());
        QWidget* content = ScrolledContent(panel, widget);
        const QRect inside = content ? content->rect() : shown;
        const QRect at(content ? widget->mapTo(content, QPoint(0, 0)) : widget->mapTo(&panel, QPoint(0, 0)),
                       widget->size());
        if (!inside.contains(at)) {
            found << what + QStringLiteral(" (out of reach)");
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
        if (auto* list = qobject_cast<QComboBox*>(widget)) {
            for (const QString& item : CutItems(*list))
                found << name + QStringLiteral(" item: ") + item;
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

// What Results and Predictions show at a usual width, where nothing needs to
// fold: the Predictions bar on one row, its statistics in two rows and a
// grid of many rows; the Results statistics table in its four columns of
// pairs with the confusion matrix beside the main figures, and the count of
// wrong records beside or under the count of correct ones.
void ExpectUnfolded(QWidget& panel)
{
    const auto top = [&panel](const QWidget* w) { return w->mapTo(&panel, QPoint(0, 0)).y(); };
    if (auto* prediction = panel.findChild<QWidget*>(QStringLiteral("txtPrediction"))) {
        auto* refresh = panel.findChild<QWidget*>(QStringLiteral("cmdRefresh"));
        ASSERT_NE(refresh, nullptr);
        EXPECT_LT(std::abs(top(refresh) + refresh->height() / 2 - top(prediction) - prediction->height() / 2),
                  prediction->height())
            << "the bar takes two rows";
        QList<int> rows;
        for (QLabel* value : panel.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^lblStats\\(\\d+\\)$"))))
            if (value->isVisibleTo(&panel) && !rows.contains(top(value)))
                rows << top(value);
        EXPECT_EQ(rows.size(), 2) << "the statistics stand in that many rows";
        auto* grid = panel.findChild<controls::MRVNFlexGrid*>(QStringLiteral("dgGrid"));
        ASSERT_NE(grid, nullptr);
        const QTableView* view = grid->Grid();
        ASSERT_GT(view->rowHeight(0), 0);
        EXPECT_GE(view->viewport()->height() / view->rowHeight(0), 7) << "the grid shows few rows";
        return;
    }
    auto* stats = panel.findChild<QLabel*>(QStringLiteral("StatsPanel"));
    ASSERT_NE(stats, nullptr);
    static const QRegularExpression rowExpression(QStringLiteral("<tr\\b.*?</tr>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    qsizetype columns = 0;
    for (auto it = rowExpression.globalMatch(stats->text()); it.hasNext();)
        columns = std::max(columns, it.next().captured(0).count(QStringLiteral("<td")));
    if (stats->isVisibleTo(&panel) && columns > 0) {
        EXPECT_EQ(columns, 8) << "the statistics table has that many columns";
    }
    auto* matrix = panel.findChild<QWidget*>(QStringLiteral("frConfMatrix"));
    auto* main = panel.findChild<QWidget*>(QStringLiteral("frStats"));
    ASSERT_NE(matrix, nullptr);
    ASSERT_NE(main, nullptr);
    if (matrix->isVisibleTo(&panel)) {
        EXPECT_EQ(top(matrix), top(main)) << "the confusion matrix stands under the main figures";
    }
    auto* wrong = panel.findChild<QLabel*>(QStringLiteral("lblFPFNNames"));
    ASSERT_NE(wrong, nullptr);
    for (QLabel* correct : panel.findChildren<QLabel*>()) {
        if (!correct->isVisibleTo(&panel) || correct->text() != QLatin1String("Correct:")
            || !wrong->isVisibleTo(&panel))
            continue;
        const QPoint at = correct->mapTo(&panel, QPoint(0, 0)), wrongAt = wrong->mapTo(&panel, QPoint(0, 0));
        const bool beside = std::abs(at.y() - wrongAt.y()) < correct->height();
        const bool under =
            at.x() == wrongAt.x() && wrongAt.y() > at.y() && wrongAt.y() < at.y() + 2 * correct->height() + 8;
        EXPECT_TRUE(beside || under) << "\"Wrong:\" is neither beside nor under \"Correct:\"";
    }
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
    // The best model's fitness as the panel shows it: the general form.
    {
        runner::ctlRun* panel = RunPanel(window);
        ASSERT_NE(panel, nullptr);
        auto model = RunOf(window)->Models()->CurrentModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(Label(panel, QStringLiteral("lblTrainFitness")).trimmed(),
                  results::GeneralText(model->TrainingFitness()));
    }
    struct Size {
        int Width, Height;
        bool Small; // the body may scroll
    };
    for (const Size size : {Size{853, 800, false}, Size{1280, 800, false}, Size{800, 560, true}}) {
        SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
        Shell().Form()->resize(size.Width, size.Height);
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
        // In a window of a usual size everything shows at once; in the small
        // one the body scrolls down only, and the controls at its right edge
        // (the chart lists' ">>") stand beside its scroll bar, not under it.
        for (const QScrollArea* area : panel->findChildren<QScrollArea*>()) {
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "the body scrolls across";
            // The variable chips scroll down in their own bounded room when
            // there are many (see RunChipsJourneyTest).
            if (area->objectName() == QLatin1String("vwUsage"))
                continue;
            if (!size.Small) {
                EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "the body scrolls at a usual size";
                continue;
            }
            const QWidget* view = area->viewport();
            for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
                if (widget->objectName().isEmpty() || !widget->isVisibleTo(area->widget()) || widget->width() <= 0)
                    continue;
                const int left = widget->mapTo(view, QPoint(0, 0)).x();
                EXPECT_TRUE(left >= 0 && left + widget->width() <= view->width())
                    << widget->objectName().toStdString() << " (" << left << " to " << left + widget->width()
                    << ") is not wholly in the view's " << view->width() << " px";
            }
        }
    }
}

// Results, and Predictions of a time series, after a run: read whole at the
// same three sizes. In a narrow window the statistics fold their columns
// and the bars take two rows, so that the body never scrolls across; in the
// small window it may scroll down, at the usual sizes not at all.
TEST_P(RunPanelLayoutJourney, ResultsAndPredictionsAreShownWholeInANarrowAndAUsualWindow)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Evolve(window, QStringLiteral("20")));
    QStringList views = {QStringLiteral("Results")};
    if (GetParam().Category == categories::kTimeSeries)
        views << QStringLiteral("Predictions");
    struct Size {
        int Width, Height;
        bool Across, Down; // the body may scroll that way
    };
    for (const QString& view : views) {
        SCOPED_TRACE(view.toStdString());
        // The view opened in a usual window lays itself out for its width.
        Shell().Form()->resize(1280, 800);
        QApplication::processEvents();
        ASSERT_TRUE(ShowView(window, view));
        if (QWidget* panel = VisiblePanel(window)) {
            const QStringList lowerCase = LowerCaseExponents(*panel);
            EXPECT_TRUE(lowerCase.isEmpty()) << lowerCase.join(QStringLiteral("\n")).toStdString();
            SCOPED_TRACE("opened at 1280 x 800");
            ExpectUnfolded(*panel);
        }
        for (const Size size :
             {Size{853, 800, false, false}, Size{1280, 800, false, false}, Size{800, 560, false, true}}) {
            SCOPED_TRACE(testing::Message() << size.Width << " x " << size.Height);
            Shell().Form()->resize(size.Width, size.Height);
            QApplication::processEvents();
            QWidget* panel = VisiblePanel(window);
            ASSERT_NE(panel, nullptr);
            QApplication::processEvents();
            EXPECT_LE(panel->minimumSizeHint().width(), panel->width()) << "the panel is cut at its right edge";
            EXPECT_LE(panel->minimumSizeHint().height(), panel->height()) << "the panel is cut at its foot";
            const QStringList cut = CutOrOutside(*panel);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
            const auto bodies = panel->findChildren<QScrollArea*>(QRegularExpression(QStringLiteral("^scr")));
            EXPECT_EQ(bodies.size(), 1) << "one scrolled body";
            for (const QScrollArea* area : bodies) {
                EXPECT_TRUE(size.Down || !area->verticalScrollBar()->isVisible()) << "the body scrolls down";
                EXPECT_TRUE(size.Across || !area->horizontalScrollBar()->isVisible()) << "the body scrolls across";
            }
            if (size.Width == 1280)
                ExpectUnfolded(*panel);
        }
    }
}

// The run's summary in the status bar of a window 800 px wide: whole when it
// fits, else its first whole words and an ellipsis, with the whole summary
// as the tooltip; the bar never makes the window wider, and the pane beside
// it keeps its text.
TEST_P(RunPanelLayoutJourney, TheStatusBarSummaryFitsANarrowWindow)
{
    shell::BaseChild* window = OpenSample(QLatin1String(GetParam().File));
    ASSERT_NE(window, nullptr);
    for (const int width : {800, 1280}) {
        SCOPED_TRACE(width);
        Shell().Form()->resize(width, 560);
        QApplication::processEvents();
        EXPECT_EQ(Shell().Form()->width(), width) << "the status bar widened the window";
        controls::StatusBar* bar = Shell().Form()->MainBar()->GetStatusBar();
        const QString summary = bar->PaneText(0);
        ASSERT_FALSE(summary.isEmpty());
        auto* pane = bar->Widget()->findChild<QLabel*>(QStringLiteral("Pane0"));
        auto* functions = bar->Widget()->findChild<QLabel*>(QStringLiteral("Pane1"));
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(functions, nullptr);
        for (QLabel* label : {pane, functions})
            EXPECT_LE(label->geometry().right(), bar->Widget()->width()) << label->objectName().toStdString();
        EXPECT_GE(functions->width(), functions->sizeHint().width()) << "cut: " << functions->text().toStdString();
        const QString shown = bar->PaneShownText(0);
        if (shown == summary) {
            EXPECT_GE(pane->width(), pane->sizeHint().width()) << "the summary is cut";
            EXPECT_TRUE(pane->toolTip().isEmpty());
            continue;
        }
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        const QString words = shown.chopped(1);
        EXPECT_TRUE(summary.startsWith(words + QLatin1Char(' '))) << "cut inside a word: " << shown.toStdString();
        EXPECT_GE(words.size(), 10) << "hardly anything of the summary shows";
        EXPECT_EQ(pane->toolTip(), summary);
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
