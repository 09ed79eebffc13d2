// The Data panel's widget on the sample runs, offscreen: what it shows per
// run kind, filters and highlights, the chart protocol with a recording
// adapter, deletion requests, the document's panel, and the picture of the
// documentation.
#include "library/foundation/PromptRecorder.h"
#include "tests/support/PopupMenus.h"
#include "library/results/ResultsFixture.h"

#include "interfaces/CommandIds.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IFunctionSet.h"
#include "library/charts/ChartWrapper.h"
#include "library/charts/ModelSelector.h"
#include "library/charts/TestConfiguration.h"
#include "library/data/ctlData.h"
#include "library/datasets/frmCalculateStats.h"
#include "library/foundation/LibraryServices.h"
#include "library/results/ResultsText.h"
#include "platform/automation/NumberText.h"
#include "platform/controls/MRVNFlexGrid.h"
#include "platform/core/DataTable.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/datalib/Normalize.h"
#include "interfaces/IRunPersist.h"
#include "interfaces/RunParameter.h"
#include "library/foundation/RunHelper.h"
#include "platform/core/runfile/RunFileReader.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "platform/shellbase/EventArgs.h"
#include "tests/support/LayoutChecks.h"
#include "tests/support/MissingSamples.h"
#include "tests/support/StatsTree.h"
#include "tests/library/data/QuietDataChart.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTableView>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QTimer>
#include <QWheelEvent>

using namespace resultstest;
using namespace datapanel;

namespace {

QStringList Items(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

void Choose(QComboBox* combo, long code)
{
    const int index = combo->findData(QVariant::fromValue(static_cast<qlonglong>(code)));
    ASSERT_GE(index, 0) << "no entry " << code;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    QApplication::processEvents();
}

// The panel on screen with the run's training data, as the document shows it.
void ShowTraining(ctlData& panel, FixedModelSample& sample)
{
    panel.resize(1200, 800);
    panel.show();
    QString status = QStringLiteral("1");
    panel.Restore(sample.Run->Parameters(), sample.Run, status);
    QApplication::processEvents();
}

// An adapter that records what the panel asks of it.
class RecordingAdapter final : public datapaneltest::QuietDataChart {
public:
    static inline std::vector<QString>* Log = nullptr;
    static inline DataChartSettings LastSettings;
    static inline QObject* Host = nullptr;
    static inline long Window = 100;

    void Init(QObject* chart) override { Host = chart; }
    void SetProperty(const QString& name, const QVariant&) override { Add(QStringLiteral("set ") + name); }
    QVariant GetProperty(const QString& name) override
    {
        if (name == QLatin1String("RecordsToPlot"))
            return QVariant::fromValue(static_cast<qlonglong>(Window));
        if (name == QLatin1String("HasVariableSequence") || name == QLatin1String("HasHighlight"))
            return true;
        if (name == QLatin1String("HighlightCount"))
            return 7;
        return {};
    }
    void Clear() override { Add(QStringLiteral("Clear")); }
    void Init(IPropertyTarget* parent) override { Add(parent ? QStringLiteral("Init panel") : QStringLiteral("Init")); }
    void BeforeShowChart() override { Add(QStringLiteral("BeforeShowChart")); }
    void ClearRecordToPlot() override { Add(QStringLiteral("ClearRecordToPlot")); }
    void ShowData(IDataSet* data, const DataChartSettings& settings) override
    {
        Add(QStringLiteral("ShowData %1").arg(data ? data->Rows() : -1));
        LastSettings = settings;
    }
    void SetStatistics(const DataChartStatistics& s) override
    {
        Add(s ? QStringLiteral("SetStatistics") : QStringLiteral("SetStatistics none"));
    }
    void Dispose(bool) override { Add(QStringLiteral("Dispose")); }

private:
    static void Add(const QString& s)
    {
        if (Log)
            Log->push_back(s);
    }
};

class ctlDataTest : public testing::TestWithParam<SampleCase> {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        if (!sample.Open(GetParam().File))
            MRVN_SAMPLES_NOT_BUILT();
        panel.resize(1200, 800);
        panel.show();
    }

    void Restore(const QString& text)
    {
        QString status = text;
        panel.Restore(sample.Run->Parameters(), sample.Run, status);
        QApplication::processEvents();
    }

    PromptRecorder prompts;
    FixedModelSample sample;
    ctlData panel;
};

TEST_P(ctlDataTest, ShowsTheTrainingDataWithItsListsAndStatistics)
{
    Restore(QStringLiteral("1"));
    const long rows = sample.TrainingRows();
    controls::MRVNFlexGrid* grid = panel.Grid();
    EXPECT_EQ(grid->Rows(), rows);
    EXPECT_EQ(grid->GridText(0, 0), QStringLiteral("Point"));
    EXPECT_EQ(grid->GridText(0, 1), QStringLiteral("Record ID"));
    EXPECT_EQ(grid->GridText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(grid->GridText(1, 1), QString::number(sample.Run->GetDataset(IRun::kTraining)->GetRowOriginalIndex(0)));
    EXPECT_EQ(grid->GridText(0, 2), sample.Run->GetDataset(IRun::kTraining)->GetLongLabel(0));
    EXPECT_EQ(grid->GridText(1, 2), sample.Run->GetDataset(IRun::kTraining)->GetItemString(0, 0));
    const long category = GetParam().Category;
    QComboBox* data =
        sample.Run->HasTestingSet() || category == categories::kTimeSeries ? panel.cmbData : panel.cmbDataNoValidation;
    EXPECT_TRUE(data->isVisible());
    EXPECT_EQ(data->currentText(), QStringLiteral("Training"));
    if (category == categories::kTimeSeries) {
        EXPECT_EQ(Items(panel.cmbData), (QStringList{QStringLiteral("Training"), QStringLiteral("Time Series")}));
    }
    EXPECT_EQ(panel.cmbOutputType->isVisible(),
              category == categories::kClassification || category == categories::kLogisticRegression);
    EXPECT_EQ(static_cast<std::size_t>(panel.cmbHighlightOptions->count()), HighlightChoices(category).size());
    EXPECT_EQ(StatsValue(panel.pgStatsData, QStringLiteral("General"), QStringLiteral("Records")),
              QString::number(rows));
    EXPECT_FALSE(StatsValue(panel.pgStatsData, QStringLiteral("Active Model"), QStringLiteral("Fitness")).isEmpty());
    // The active model is named, and a class's run shows its threshold and
    // its hits among the records shown.
    EXPECT_EQ(StatsValue(panel.pgStatsData, QStringLiteral("Active Model"), QStringLiteral("ID")),
              QString::number(sample.Model->Index()));
    if (!IsRegressionLike(category)) {
        EXPECT_EQ(StatsValue(panel.pgStatsData, QStringLiteral("Active Model"), QStringLiteral("Rounding Threshold")),
                  QLocale().toString(sample.Model->RoundingThreshold(), 'g', 10));
        const QString accuracy = StatsValue(panel.pgStatsData, QStringLiteral("Active Model"), QStringLiteral("Accuracy"));
        const QString error = StatsValue(panel.pgStatsData, QStringLiteral("Active Model"), QStringLiteral("Error"));
        const QRegularExpression form(QStringLiteral("^([0-9.]+)% \\(([0-9]+)\\)$"));
        const auto a = form.match(accuracy);
        const auto e = form.match(error);
        ASSERT_TRUE(a.hasMatch() && e.hasMatch()) << accuracy.toStdString() << " / " << error.toStdString();
        EXPECT_EQ(a.captured(2).toLong() + e.captured(2).toLong(), rows);
        EXPECT_NEAR(a.captured(1).toDouble() + e.captured(1).toDouble(), 100.0, 0.011);
        EXPECT_NEAR(a.captured(1).toDouble() * rows / 100.0, a.captured(2).toDouble(), 0.51);
    }
    // The response has its own category, after the inputs.
    const auto training = sample.Run->GetDataset(IRun::kTraining);
    QTreeWidgetItem* last = panel.pgStatsData->topLevelItem(panel.pgStatsData->topLevelItemCount() - 1);
    EXPECT_EQ(last->text(0), training->GetLongLabel(training->TerminalCount()));
    EXPECT_TRUE(panel.Supports(1));
    EXPECT_FALSE(panel.Supports(2));
    EXPECT_EQ(panel.GetCaption(2), QString());
    EXPECT_EQ(panel.Context(), QStringLiteral("data=0&variables=1&charttype=1&chart=1&highlight=0&highlighttype=0"));
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('|')).toStdString();
    // The chart lists show their chart names whole ("Sequential
    // Distribution", not "Sequenti").
    QApplication::processEvents();
    for (QComboBox* list : {panel.cmbCharts, panel.cmbChartsRecords}) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        EXPECT_GE(list->sizeHint().width(), widest) << list->objectName().toStdString();
        if (list->isVisible()) {
            EXPECT_GE(list->width(), widest) << list->objectName().toStdString();
        }
    }

    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QApplication::processEvents();
        panel.grab().save(shots + QStringLiteral("/data-%1.png").arg(QLatin1String(GetParam().Name)));
        if (category == categories::kFunctionFinding)
            panel.grab().save(shots + QStringLiteral("/data.png"));
    }
}

// The header's model selector shows the active model's training R-square
// or accuracy beside its number, whole.
TEST_P(ctlDataTest, TheModelSelectorShowsTheActiveModelsFigure)
{
    Restore(QStringLiteral("1"));
    ASSERT_TRUE(sample.Run->HasModels());
    auto* readOut = panel.ctlModelSelector->findChild<QLineEdit*>(QStringLiteral("txtRsquare"));
    ASSERT_NE(readOut, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(readOut->text().trimmed().isEmpty());
    EXPECT_TRUE(readOut->isVisible());
    EXPECT_GE(readOut->width(), readOut->fontMetrics().horizontalAdvance(readOut->text()))
        << readOut->text().toStdString();
    EXPECT_TRUE(panel.ctlModelSelector->geometry().contains(
        readOut->mapTo(panel.ctlModelSelector->parentWidget(), readOut->rect().center())));
}

// The model output list of a class's run shows each of its items whole
// ("Probability[1]", not "Probabili").
TEST_P(ctlDataTest, TheModelOutputListShowsEachOfItsItemsWhole)
{
    Restore(QStringLiteral("1"));
    QComboBox* outputs = panel.cmbOutputType;
    if (!outputs->isVisible())
        GTEST_SKIP() << "no output list for this category";
    ASSERT_GE(outputs->findText(QStringLiteral("Probability[1]")), 0);
    for (int i = 0; i < outputs->count(); ++i) {
        outputs->setCurrentIndex(i);
        QApplication::processEvents();
        QStyleOptionComboBox option;
        option.initFrom(outputs);
        option.currentText = outputs->currentText();
        option.frame = true;
        const QRect field =
            outputs->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, outputs);
        EXPECT_GE(field.width(), outputs->fontMetrics().horizontalAdvance(outputs->itemText(i)))
            << outputs->itemText(i).toStdString() << " is cut";
    }
}

TEST_P(ctlDataTest, ScrollsToTheLastRecordAndBrowsesEveryDataSet)
{
    Restore(QString());
    controls::MRVNFlexGrid* grid = panel.Grid();
    grid->SetTopRow(grid->Rows());
    QApplication::processEvents();
    bool lastShown = false;
    for (long r = 1; r < grid->GridRows(); ++r)
        lastShown = lastShown || grid->GridText(r, 0) == QString::number(grid->Rows());
    EXPECT_TRUE(lastShown);
    QComboBox* data = panel.cmbData->isVisible() ? panel.cmbData : panel.cmbDataNoValidation;
    for (int i = 0; i < data->count(); ++i) {
        const long code = data->itemData(i).toLongLong();
        Choose(data, code);
        SCOPED_TRACE(data->itemText(i).toStdString());
        EXPECT_GT(grid->Rows(), 0);
        if (code == datachoice::kOriginal) {
            EXPECT_FALSE(panel.cmbVariables->isVisible());
        } else if (code == datachoice::kBoth) {
            EXPECT_EQ(grid->Rows(), sample.TrainingRows() + sample.Run->GetDataset(IRun::kValidation)->Rows());
        }
    }
    // "History Models" shows one column per model beside the response.
    Choose(data, datachoice::kTraining);
    Choose(panel.cmbVariables, variableschoice::kHistoryModels);
    ASSERT_TRUE(panel.Presenter().ShownDataSet());
    EXPECT_EQ(panel.Presenter().ShownDataSet()->Columns(), sample.Run->Models()->Count() + 1);
    EXPECT_FALSE(panel.imgErrors[mark::kVariables]->isVisible());
    // The models' outputs and the response show in the general form, as
    // "Copy All Data" gives them.
    {
        const auto view = panel.Presenter().ShownDataSet();
        const int target = view->TerminalCount();
        const int top = static_cast<int>(grid->TopRow()); // the record in the grid's first row
        EXPECT_EQ(grid->GridText(1, 2), view->GetItemString(0, top));
        EXPECT_EQ(grid->GridText(1, 2), results::GeneralText(view->GetItem(0, top)));
        EXPECT_EQ(grid->GridText(1, 2 + target), view->GetItemString(target, top));
        const QStringList copied = panel.Presenter().CopyAllData().split(QStringLiteral("\r\n"));
        ASSERT_GT(copied.size(), 1);
        EXPECT_EQ(copied[1].split(QLatin1Char('\t')).value(1), view->GetItemString(0, 0));
        // "All": the user's variables and the outputs alike.
        Choose(panel.cmbVariables, variableschoice::kAll);
        const auto all = panel.Presenter().ShownDataSet();
        ASSERT_TRUE(all);
        const int inputs = sample.Run->GetDataset(IRun::kTraining)->TerminalCount();
        const int first = static_cast<int>(grid->TopRow());
        EXPECT_EQ(grid->GridText(1, 2), all->GetItemString(0, first));
        EXPECT_EQ(grid->GridText(1, 2 + inputs), all->GetItemString(inputs, first));
        Choose(panel.cmbVariables, variableschoice::kHistoryModels);
    }
    // "Derived" without user-defined functions: nothing, and the reason.
    if (sample.Run->FunctionSet()->UdfCount() == 0) {
        Choose(panel.cmbVariables, variableschoice::kDerived);
        EXPECT_EQ(grid->Rows(), 0);
        EXPECT_FALSE(panel.imgErrors[mark::kVariables]->isHidden());
        EXPECT_TRUE(panel.imgErrors[mark::kVariables]->toolTip().startsWith(QStringLiteral("No derived variables")));
    }
}

TEST_P(ctlDataTest, FiltersAndHighlightsAgainstTheActiveModel)
{
    Restore(QStringLiteral("1"));
    const long category = GetParam().Category;
    if (category == categories::kTimeSeries) {
        Choose(panel.cmbData, datachoice::kValidation);
        EXPECT_FALSE(panel.chkHighlight->isEnabled());
        EXPECT_FALSE(panel.optRecords->isEnabled());
        EXPECT_EQ(Items(panel.cmbCharts),
                  (QStringList{QStringLiteral("Sequential Distribution"), QStringLiteral("Histogram")}));
        return;
    }
    // Highlight one record: the grid colours it and shows it first.
    panel.chkHighlight->setChecked(true);
    QApplication::processEvents();
    panel.udHighlight->setValue(5);
    QApplication::processEvents();
    auto source = panel.Presenter().GridSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Status(4), controls::MRVNFlexGrid::StatusHighlight);
    EXPECT_EQ(source->Status(3), controls::MRVNFlexGrid::StatusNormal);
    EXPECT_EQ(panel.Grid()->TopRow(), 4);

    // The records filter: Records charts only.
    panel.optRecords->setChecked(true);
    QApplication::processEvents();
    EXPECT_TRUE(panel.picRecordsFilter->isVisible());
    auto viewed = sample.Run->GetDataset(IRun::kTraining);
    const int y = viewed->TerminalCount();
    double top = viewed->GetItem(y, 0);
    for (int r = 0; r < viewed->Rows(); ++r)
        top = std::max(top, viewed->GetItem(y, r));
    if (IsRegressionLike(category)) {
        Choose(panel.cmbRecordsFilter, criterion::kHitsAbsolute);
        // An empty absolute box receives ceil(range / 5).
        EXPECT_EQ(panel.txtRecordsFilterAbsolute->text(),
                  DefaultAbsoluteThreshold(viewed->GetMin(y), viewed->GetMax(y)));
        EXPECT_GT(panel.Presenter().ShownDataSet()->Rows(), 0);
        return;
    }
    long positives = 0;
    for (int r = 0; r < viewed->Rows(); ++r)
        positives += viewed->GetItem(y, r) == top ? 1 : 0;
    Choose(panel.cmbRecordsFilter, criterion::kPositives);
    EXPECT_EQ(panel.txtFilterCount->text(), QString::number(positives));
    EXPECT_EQ(panel.Grid()->Rows(), positives);
    Choose(panel.cmbRecordsFilter, criterion::kNegatives);
    EXPECT_EQ(panel.Grid()->Rows(), viewed->Rows() - positives);
    // Hits and misclassifications of the active model split the records.
    Choose(panel.cmbRecordsFilter, criterion::kHits);
    const long hits = panel.Grid()->Rows();
    Choose(panel.cmbRecordsFilter, criterion::kMisclassifications);
    EXPECT_EQ(panel.Grid()->Rows() + hits, viewed->Rows());
    EXPECT_FALSE(panel.imgErrors[mark::kFilter]->isVisible());
}

TEST_P(ctlDataTest, GoToRecordFindsTheIdOrSaysItIsNotThere)
{
    Restore(QStringLiteral("1"));
    controls::MRVNFlexGrid* grid = panel.Grid();
    auto shown = panel.Presenter().ShownDataSet();
    ASSERT_TRUE(shown && shown->Rows() > 30);
    // The ID of the 30th record: the grid shows it first.
    const long id = shown->GetRowOriginalIndex(29);
    panel.txtGoToRecord->setText(QString::number(id));
    emit panel.txtGoToRecord->returnPressed();
    QApplication::processEvents();
    EXPECT_EQ(grid->TopRow(), 29); // counted from 0
    EXPECT_TRUE(prompts.Shown.isEmpty());
    EXPECT_TRUE(panel.txtGoToRecord->isEnabled());
    // An ID no record carries: the message, and the grid stays.
    long missing = 0;
    for (int r = 0; r < shown->Rows(); ++r)
        missing = std::max(missing, shown->GetRowOriginalIndex(r));
    for (const QString& text : {QString::number(missing + 1), QStringLiteral("x")}) {
        prompts.Shown.clear();
        panel.txtGoToRecord->setText(text);
        emit panel.txtGoToRecord->returnPressed();
        QApplication::processEvents();
        EXPECT_EQ(prompts.Shown, QStringList{QStringLiteral("Record not found.")}) << text.toStdString();
        EXPECT_EQ(grid->TopRow(), 29); // counted from 0
        EXPECT_TRUE(panel.txtGoToRecord->isEnabled());
    }
    if (GetParam().Category != categories::kClassification)
        return;
    // A record the filter has removed is not found either.
    panel.optRecords->setChecked(true);
    QApplication::processEvents();
    Choose(panel.cmbRecordsFilter, criterion::kPositives);
    auto filtered = panel.Presenter().ShownDataSet();
    ASSERT_TRUE(filtered);
    const int y = shown->TerminalCount();
    long negative = 0;
    for (int r = 0; r < shown->Rows() && negative == 0; ++r)
        if (shown->GetItem(y, r) != filtered->GetItem(y, 0))
            negative = shown->GetRowOriginalIndex(r);
    ASSERT_GT(negative, 0);
    prompts.Shown.clear();
    panel.txtGoToRecord->setText(QString::number(negative));
    emit panel.txtGoToRecord->returnPressed();
    QApplication::processEvents();
    EXPECT_EQ(prompts.Shown, QStringList{QStringLiteral("Record not found.")});
}

// Typed as a user types: a click in the box, then keys where the focus is.
// Only digits go in, and the box keeps the focus across Enter, so that the
// next ID can be typed at once. Tab leaves the grid.
TEST_P(ctlDataTest, GoToRecordTakesTypedDigitsAndKeepsTheFocus)
{
    Restore(QStringLiteral("1"));
    controls::MRVNFlexGrid* grid = panel.Grid();
    auto shown = panel.Presenter().ShownDataSet();
    ASSERT_TRUE(shown && shown->Rows() > 30);
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QTest::mouseClick(panel.txtGoToRecord, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), panel.txtGoToRecord);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a1-2.e+3 x"));
    EXPECT_EQ(panel.txtGoToRecord->text(), QStringLiteral("123"));
    for (const int row : {29, 9, 19}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::number(shown->GetRowOriginalIndex(row)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(grid->TopRow(), row);
        EXPECT_EQ(QApplication::focusWidget(), panel.txtGoToRecord) << "after the record of row " << row;
    }
    EXPECT_TRUE(prompts.Shown.isEmpty());

    // Tab from the grid goes to another control at once.
    QTableView* table = grid->Grid();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 1)).center());
    ASSERT_EQ(QApplication::focusWidget(), table);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), table);
}

TEST_P(ctlDataTest, CopyRawDataThroughTheGridMenu)
{
    Restore(QStringLiteral("1"));
    const long category = GetParam().Category;
    QTableView* table = panel.Grid()->Grid();
    const auto popUp = [&] { emit table->customContextMenuRequested(QPoint(10, 10)); };
    const auto copyMenu = popupmenus::Pick(popUp, {QStringLiteral("&Copy"), QString()});
    if (category == categories::kTimeSeries) {
        // Time-series runs have neither the raw copy nor deletion.
        EXPECT_FALSE(copyMenu.Entries.contains(QStringLiteral("Copy Raw Data")));
        return;
    }
    EXPECT_EQ(copyMenu.Entries, (QStringList{QStringLiteral("Copy All Data"), QStringLiteral("Copy Selected Column"),
                                             QStringLiteral("Copy Raw Data")}));
    core::DataTable raw;
    ASSERT_TRUE(raw.Load(*sample.Run, 1, true));

    // Original variables: the stored table as it is.
    QApplication::clipboard()->clear();
    auto picked = popupmenus::Pick(popUp, {QStringLiteral("&Copy"), QStringLiteral("Copy Raw Data")});
    ASSERT_TRUE(picked.Found && picked.Enabled);
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), raw.Count() + 1);
    EXPECT_EQ(
        lines.value(0),
        foundation::ClipBoardHelpers::DataGridText(raw, QStringLiteral(".")).section(QStringLiteral("\r\n"), 0, 0));
    EXPECT_EQ(lines.value(1).split(QLatin1Char('\t')).value(1), raw.Cell(0, 0));

    // History models: the models' outputs from the view, the stored
    // response of the same record.
    Choose(panel.cmbVariables, variableschoice::kHistoryModels);
    auto view = panel.Presenter().ShownDataSet();
    ASSERT_TRUE(view);
    const QString text = panel.Presenter().CopyAllDataRaw(QStringLiteral("."));
    const QStringList rows = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.size(), view->Rows() + 1);
    for (int r : {0, view->Rows() / 2, view->Rows() - 1}) {
        const QStringList fields = rows[r + 1].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), view->TerminalCount() + 2) << r;
        EXPECT_EQ(fields[0], QString::number(view->GetRowOriginalIndex(r)));
        EXPECT_EQ(fields[1], view->GetItemString(0, r));
        int rawRow = -1;
        for (int k = 0; k < raw.Count() && rawRow < 0; ++k)
            if (raw.RecordId(k) == view->GetRowOriginalIndex(r))
                rawRow = k;
        ASSERT_GE(rawRow, 0);
        EXPECT_EQ(fields.last(), raw.Cell(raw.ColumnCount(), rawRow));
    }
    // Decimal commas: the view's numbers only; the stored response as it is.
    const QStringList commaRows = panel.Presenter().CopyAllDataRaw(QStringLiteral(",")).split(QStringLiteral("\r\n"));
    bool sawComma = false;
    for (int r = 0; r < view->Rows(); ++r) {
        const QStringList fields = commaRows[r + 1].split(QLatin1Char('\t'));
        const QString value = view->GetItemString(0, r);
        QString expected = value;
        if (value.indexOf(QLatin1Char('.')) > 0)
            expected.replace(QLatin1Char('.'), QLatin1Char(','));
        sawComma = sawComma || expected != value;
        ASSERT_EQ(fields[1], expected) << r;
        ASSERT_FALSE(fields.last().contains(QLatin1Char(','))) << r;
    }
    EXPECT_TRUE(sawComma || category == categories::kLogicSynthesis);

    // Records charts with a records filter: the raw copy is offered disabled.
    if (IsRegressionLike(category))
        return;
    Choose(panel.cmbVariables, variableschoice::kOriginal);
    panel.optRecords->setChecked(true);
    QApplication::processEvents();
    Choose(panel.cmbRecordsFilter, criterion::kPositives);
    picked = popupmenus::Pick(popUp, {QStringLiteral("&Copy"), QStringLiteral("Copy Raw Data")});
    EXPECT_TRUE(picked.Found);
    EXPECT_FALSE(picked.Enabled);
    // The original data view has no raw copy.
    Choose(panel.cmbRecordsFilter, criterion::kPoint);
    QComboBox* data = panel.cmbData->isVisible() ? panel.cmbData : panel.cmbDataNoValidation;
    Choose(data, datachoice::kOriginal);
    EXPECT_FALSE(popupmenus::Pick(popUp, {QStringLiteral("&Copy"), QString()})
                     .Entries.contains(QStringLiteral("Copy Raw Data")));
}

// What a fill shows, to compare two fills: the statistics pane, the chart's
// read-outs, and the grid's headers and first and last records.
static QStringList FillOf(ctlData& shown)
{
    const DataPanelPresenter& p = shown.Presenter();
    const ChartView& chart = p.Chart();
    QStringList fill{p.StatisticsText(),
                     QStringLiteral("chart %1 %2 %3 %4 %5")
                         .arg(chart.Slot)
                         .arg(chart.ScrollMaximum)
                         .arg(chart.HighlightCount, chart.FilterCount)
                         .arg(int(chart.HostEnabled))};
    const auto grid = p.GridSource();
    if (!grid)
        return fill;
    fill << grid->Headers().join(u'|');
    for (long row : {0L, grid->Rows() - 1}) {
        QStringList cells;
        for (long c = 0; c < grid->Columns(); ++c)
            cells << grid->Text(row, c);
        fill << cells.join(u'|');
    }
    return fill;
}

// Large data sets have their statistics computed behind the progress form,
// off the window's thread: every data set counts as large here, and the
// panel then shows what the direct fill of the same run shows.
TEST_P(ctlDataTest, TheFillBehindTheProgressFormShowsWhatTheDirectFillShows)
{
    Restore(QStringLiteral("1"));
    const QStringList direct = FillOf(panel);
    ASSERT_FALSE(direct.first().isEmpty());

    TestConfiguration config;
    config.Settings.Add(QStringLiteral("Data.ShowProgressRowColumnProductThreshold"), QStringLiteral("0"));
    IConfiguration* previous = foundation::LibraryServices::Configuration();
    foundation::LibraryServices::SetConfiguration(&config);
    ctlData shown;
    shown.resize(1200, 800);
    shown.show();
    bool formShown = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* form = shown.findChild<datasets::frmCalculateStats*>(); form && form->isVisible())
            formShown = true;
    });
    probe.start();
    QString status = QStringLiteral("1");
    shown.Restore(sample.Run->Parameters(), sample.Run, status);
    QApplication::processEvents();
    probe.stop();
    foundation::LibraryServices::SetConfiguration(previous);
    EXPECT_TRUE(formShown) << "the statistics were not computed behind their form";
    EXPECT_EQ(FillOf(shown), direct);
}

// The "Time Series" view of a time-series run shows the series under its
// own name (the column of the data brought in, not the first lag of the
// training windows): in the grid's header, in the chart's titles and as the
// statistics category, which is opened.
TEST_P(ctlDataTest, TheTimeSeriesViewNamesTheSeriesAndOpensItsCategory)
{
    if (GetParam().Category != categories::kTimeSeries)
        GTEST_SKIP() << "a time-series run only";
    Restore(QStringLiteral("1"));
    Choose(panel.cmbData, datachoice::kValidation);
    runfile::RunFileReader reader(sample.Run->Path().toStdString());
    const std::vector<std::string> original = reader.ReadOriginalLabels();
    ASSERT_EQ(original.size(), 1u);
    const QString series = QString::fromStdString(original[0]);
    const QString firstLag = sample.Run->GetDataset(IRun::kTraining)->GetLabel(0);
    ASSERT_NE(series, firstLag);

    EXPECT_EQ(panel.Grid()->GridText(0, 2), series);
    // The list shows its choice whole.
    EXPECT_GE(panel.cmbData->width(), panel.cmbData->fontMetrics().horizontalAdvance(QStringLiteral("Time Series")));
    QTreeWidgetItem* category = nullptr;
    for (int i = 0; i < panel.pgStatsData->topLevelItemCount(); ++i)
        if (panel.pgStatsData->topLevelItem(i)->text(0) == series)
            category = panel.pgStatsData->topLevelItem(i);
    ASSERT_NE(category, nullptr) << "no category named " << series.toStdString();
    EXPECT_TRUE(category->isExpanded());
    const charts::ChartModel& chart = panel.ChartHost(chartslot::kSequentialDistribution)->content();
    bool named = false;
    for (int t = 0; t < chart.TitleCount(); ++t) {
        EXPECT_FALSE(chart.Title(t).Text.contains(firstLag)) << chart.Title(t).Text.toStdString();
        named = named || chart.Title(t).Text.contains(series);
    }
    EXPECT_TRUE(named);
    const QString shots = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QApplication::processEvents();
        panel.grab().save(shots + QStringLiteral("/data-time-series.png"));
    }
}

// Normalised data are values the program computed: the grid and the
// statistics pane show them in the general form, as every panel shows its
// figures.
TEST_P(ctlDataTest, NormalisedDataShowTheGeneralForm)
{
    if (GetParam().Category != categories::kFunctionFinding)
        GTEST_SKIP() << "one run is enough";
    auto* persist = dynamic_cast<IRunPersist*>(sample.Run.get());
    ASSERT_NE(persist, nullptr);
    ASSERT_TRUE(persist->Save(sample.Run->Path(), 0));
    ASSERT_EQ(datalib::NormalizeDataSets({}, {}, sample.Run->Path().toStdString(), datalib::normalization::kStandardize,
                                         true, 0, 1),
              datalib::kSuccess);
    sample.Run->ReloadDataSets();
    foundation::RunHelper::StoreParam(QString::fromLatin1(runfile::keys::kNormalizationType), QVariant::fromValue(1L),
                                      kParamLong, sample.Run.get());
    Restore(QStringLiteral("1"));
    const auto training = sample.Run->GetDataset(IRun::kTraining);
    const QString shown = panel.Grid()->GridText(1, 2);
    EXPECT_EQ(shown, results::GeneralText(training->GetItem(0, 0)));
    EXPECT_GT(shown.size(), 9) << "a standardised value has more than six significant digits";
    double highest = training->GetItem(0, 0);
    for (int r = 0; r < training->Rows(); ++r)
        highest = std::max(highest, training->GetItem(0, r));
    EXPECT_EQ(StatsValue(panel.pgStatsData, training->GetLongLabel(0), QStringLiteral("Maximum")),
              results::GeneralText(highest));
}

// Where a widget lies on the panel.
QRect At(const QWidget& panel, const QWidget* widget)
{
    return QRect(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
}

// The panel's bands, top to bottom: the selectors, the grid across the
// whole width and 250 high, the two rows of chart controls, then the
// charts with the statistics panes at their right, 260 wide and 5 apart,
// down to the panel's bottom. A change of height changes only the charts
// and the panes; the original data have the panel to themselves.
TEST_P(ctlDataTest, TheBandsLieAsThePanelsFormHasThem)
{
    panel.resize(1000, 700);
    Restore(QStringLiteral("1"));
    auto* body = panel.findChild<QScrollArea*>(QStringLiteral("scrDataBody"));
    ASSERT_NE(body, nullptr);
    // The panel reads as one row of texts above another: no band is
    // cut, covered or out of reach.
    const auto expectWhole = [&](const char* what) {
        QApplication::processEvents();
        const QStringList faults = layoutchecks::CutCoveredOrOutOfReach(panel);
        EXPECT_TRUE(faults.isEmpty()) << what << ":\n" << faults.join(QLatin1Char('\n')).toStdString();
    };
    const QRect grid = At(panel, panel.Grid());
    const auto expectBands = [&](const char* what) {
        SCOPED_TRACE(what);
        QApplication::processEvents();
        // What the panel's rows take; a statistics pane whose captions and
        // figures need more than its 260 pixels widens the panel.
        EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "the panel scrolls down at 1000 x 700";
        const QRect rows = At(panel, body->widget());
        QTreeWidget* stats = panel.optVariables->isChecked() ? panel.pgStatsData : panel.pgStatsRecord;
        ASSERT_TRUE(stats->isVisible());
        ASSERT_TRUE(panel.chartStack->isVisible());
        const QRect charts = At(panel, panel.chartStack);
        const QRect panes = At(panel, stats);
        const QRect kinds = At(panel, panel.picChartControls);
        const QRect kind = At(panel, panel.picChartType);
        const QRect calculate = At(panel, panel.cmdCalculateStats);
        const QRect table = At(panel, panel.Grid());
        // The grid: the whole width less the margins, 250 high, under the
        // selectors; "Go to Record:" ends over its right edge.
        EXPECT_EQ(table.topLeft(), grid.topLeft()) << "the grid moved";
        EXPECT_EQ(table.height(), 250);
        EXPECT_LE(table.left() - rows.left(), 12);
        EXPECT_LE(rows.right() - table.right(), 12);
        EXPECT_GT(table.top(),
                  At(panel, panel.cmbData->isVisible() ? panel.cmbData : panel.cmbDataNoValidation).bottom());
        EXPECT_EQ(At(panel, panel.txtGoToRecord).right(), table.right());
        // The chart controls: two rows under the grid, over the charts.
        EXPECT_GT(kinds.top(), table.bottom());
        EXPECT_EQ(kinds.left(), table.left());
        EXPECT_EQ(kind.left(), table.left());
        EXPECT_GE(kind.top(), kinds.bottom());
        EXPECT_GT(charts.top(), kind.bottom());
        // The charts at the grid's left, the panes 5 right of them, 260
        // wide, ending where the grid ends; both down to the bottom.
        EXPECT_EQ(charts.left(), table.left());
        EXPECT_EQ(panes.left(), charts.right() + 1 + 5);
        EXPECT_EQ(panes.width(), std::max(260, stats->minimumWidth()));
        EXPECT_EQ(panes.right(), table.right());
        EXPECT_EQ(panes.top(), charts.top());
        EXPECT_LE(rows.bottom() - panes.bottom(), 8);
        QRect chartColumn = charts;
        for (QScrollBar* bar : {panel.hsChart, panel.hsStatsChart}) {
            if (!bar->isVisible())
                continue;
            const QRect at = At(panel, bar);
            EXPECT_EQ(at.top(), chartColumn.bottom() + 1) << "the scroll bar is not right under the charts";
            EXPECT_EQ(at.left(), charts.left());
            EXPECT_EQ(at.width(), charts.width());
            chartColumn |= at;
        }
        EXPECT_EQ(panes.bottom(), chartColumn.bottom()) << "the panes and the charts end apart";
        // "Calculate" at the grid's right edge, over the panes, in the chart
        // kind's row.
        EXPECT_EQ(calculate.right(), table.right());
        EXPECT_GE(calculate.left(), panes.left());
        EXPECT_LT(calculate.bottom(), panes.top());
        EXPECT_TRUE(calculate.contains(QPoint(calculate.center().x(), kind.center().y())))
            << "\"Calculate\" is not in the chart kind's row";
        // Highlighting, browsing and the bins end at the charts' right edge;
        // browsing stands left of the bins when both show.
        const bool bins = panel.picBins->isVisible();
        if (bins) {
            EXPECT_EQ(At(panel, panel.picBins).right(), charts.right());
            EXPECT_GE(At(panel, panel.picBins).top(), kinds.bottom());
        }
        for (QWidget* box : {panel.picHighLight, panel.picRecordsFilter}) {
            if (!box->isVisible())
                continue;
            const QRect at = At(panel, box);
            EXPECT_GE(at.top(), kinds.top()) << box->objectName().toStdString();
            EXPECT_LE(at.bottom(), kind.bottom()) << box->objectName().toStdString();
            if (bins)
                EXPECT_LT(at.right(), At(panel, panel.picBins).left()) << box->objectName().toStdString();
            else
                EXPECT_EQ(at.right(), charts.right()) << box->objectName().toStdString();
        }
        // The chart kind's own box: one at a time, right of the kind.
        int boxes = 0;
        for (QWidget* box : {panel.picVariableSeq, panel.picRecordSeq, panel.picXY, panel.picBivariateLine,
                             panel.picXYRecordScatters, panel.picStats}) {
            if (!box->isVisible())
                continue;
            ++boxes;
            EXPECT_GT(At(panel, box).left(), kind.right()) << box->objectName().toStdString();
        }
        EXPECT_LE(boxes, 1) << "the chart kind's boxes stand side by side";
        // "Sync Active Model" in the first row, over the chart kind's box.
        if (panel.chkSyncWithModel->isVisible()) {
            const QRect sync = At(panel, panel.chkSyncWithModel);
            EXPECT_GE(sync.top(), kinds.top());
            EXPECT_LE(sync.bottom(), kinds.bottom() + 2);
            QWidget* under = panel.picXY->isVisible()              ? panel.picXY
                             : panel.picBivariateLine->isVisible() ? panel.picBivariateLine
                                                                   : panel.picVariableSeq;
            const int indent = under == panel.picVariableSeq ? 0 : 20;
            EXPECT_EQ(sync.left(), At(panel, under).left() + indent) << under->objectName().toStdString();
            EXPECT_LT(sync.bottom(), At(panel, under).top());
        }
    };

    expectBands("first showing");
    expectWhole("first showing");
    const QRect charts = At(panel, panel.chartStack);
    const QRect panes = At(panel, panel.pgStatsData);
    const QRect kind = At(panel, panel.picChartType);

    // Only the charts and the panes follow the panel's height.
    panel.resize(1000, 800);
    QApplication::processEvents();
    expectBands("100 higher");
    EXPECT_EQ(At(panel, panel.picChartType), kind);
    EXPECT_EQ(At(panel, panel.chartStack), charts.adjusted(0, 0, 0, 100));
    EXPECT_EQ(At(panel, panel.pgStatsData), panes.adjusted(0, 0, 0, 100));
    panel.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(At(panel, panel.chartStack), charts);

    // A scroll bar under the charts takes its height from them, not from
    // the panes.
    for (QScrollBar* bar : {panel.hsChart, panel.hsStatsChart}) {
        const bool shown = bar->isVisible();
        bar->show();
        expectBands(bar->objectName().toLatin1().constData());
        EXPECT_EQ(At(panel, panel.chartStack).height(), charts.height() - bar->height() * (shown ? 0 : 1));
        EXPECT_EQ(At(panel, panel.pgStatsData), panes);
        bar->setVisible(shown);
    }

    // Every chart kind keeps the bands, and the charts keep their place.
    const bool timeSeries = GetParam().Category == categories::kTimeSeries;
    for (int k : {chartslot::kHistogram, chartslot::kScatterPlot, chartslot::kBivariateLine, chartslot::kStatistics,
                  chartslot::kSequentialDistribution}) {
        if (panel.cmbCharts->findData(QVariant::fromValue(static_cast<qlonglong>(k))) < 0)
            continue;
        Choose(panel.cmbCharts, k);
        const std::string what = "Variables, kind " + std::to_string(k);
        expectBands(what.c_str());
        EXPECT_EQ(At(panel, panel.chartStack).top(), charts.top()) << what;
        expectWhole(what.c_str());
    }
    if (panel.optRecords->isEnabled()) {
        panel.optRecords->setChecked(true);
        QApplication::processEvents();
        for (int k : {chartslot::kRecordHistogram, chartslot::kRecordScatterPlot, chartslot::kRecordSequence}) {
            Choose(panel.cmbChartsRecords, k);
            const std::string what = "Records, kind " + std::to_string(k);
            expectBands(what.c_str());
            EXPECT_EQ(At(panel, panel.chartStack).top(), charts.top()) << what;
            expectWhole(what.c_str());
        }
        panel.optVariables->setChecked(true);
        QApplication::processEvents();
    } else {
        EXPECT_TRUE(timeSeries);
    }

    // The original data: the grid down to the bottom, no chart band.
    QComboBox* data = panel.cmbData->isVisible() ? panel.cmbData : panel.cmbDataNoValidation;
    if (data->findData(QVariant::fromValue(static_cast<qlonglong>(datachoice::kOriginal))) >= 0) {
        Choose(data, datachoice::kOriginal);
        QApplication::processEvents();
        const QRect whole = At(panel, panel.Grid());
        EXPECT_EQ(whole.topLeft(), grid.topLeft());
        EXPECT_EQ(whole.right(), At(panel, body->viewport()).right() - 7);
        EXPECT_LE(At(panel, body->viewport()).bottom() - whole.bottom(), 8)
            << "the original data end above the panel's bottom";
        for (QWidget* w : std::initializer_list<QWidget*>{panel.chartStack, panel.pgStatsData, panel.pgStatsRecord,
                                                          panel.cmdCalculateStats, panel.picChartControls,
                                                          panel.picChartType, panel.chkSyncWithModel})
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_EQ(At(panel, panel.txtGoToRecord).right(), whole.right());
        expectWhole("original data");
        panel.resize(1000, 800);
        QApplication::processEvents();
        EXPECT_EQ(At(panel, panel.Grid()), whole.adjusted(0, 0, 0, 100));
        panel.resize(1000, 700);
        Choose(data, datachoice::kTraining);
        expectBands("training again");
    }

    // A small panel scrolls instead of squeezing the charts or cutting a
    // caption.
    for (const QSize size : {QSize(700, 560), QSize(800, 560), QSize(480, 420)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        panel.resize(size);
        QApplication::processEvents();
        EXPECT_GE(panel.chartStack->height(), 200);
        EXPECT_EQ(panel.Grid()->height(), 250);
        EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
        expectWhole("small panel");
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, ctlDataTest, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                             QString name = QString::fromLatin1(info.param.Name);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

TEST(ctlDataPanel, DrivesARegisteredAdapterThroughTheChartProtocol)
{
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    auto& registry = DataPanelChartRegistry::Instance();
    const QString name = QString::fromLatin1(ChartClassName(chartslot::kSequentialDistribution));
    const auto previous = registry.FactoryOf(name);
    registry.Register(name, [] { return std::make_unique<RecordingAdapter>(); });
    // The histogram slot without an adapter, for the empty chart area.
    const QString histogram = QString::fromLatin1(ChartClassName(chartslot::kHistogram));
    const auto previousHistogram = registry.FactoryOf(histogram);
    registry.Register(histogram, {});
    std::vector<QString> log;
    RecordingAdapter::Log = &log;
    RecordingAdapter::Window = 100;
    {
        ctlData panel;
        ShowTraining(panel, sample);
        EXPECT_EQ(RecordingAdapter::Host, panel.ChartHost(chartslot::kSequentialDistribution));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), QStringLiteral("set Run"));
        const auto at = [&](const QString& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
        EXPECT_LT(at(QStringLiteral("Init panel")), at(QStringLiteral("Clear")));
        EXPECT_LT(at(QStringLiteral("Clear")), at(QStringLiteral("set DataSet")));
        EXPECT_LT(at(QStringLiteral("set HighlightOptions")), at(QStringLiteral("BeforeShowChart")));
        EXPECT_LT(at(QStringLiteral("BeforeShowChart")), at(QStringLiteral("set Variables")));
        const long rows = sample.TrainingRows();
        EXPECT_LT(at(QStringLiteral("set Variables")), at(QStringLiteral("ShowData %1").arg(rows)));
        EXPECT_EQ(log.back(), QStringLiteral("SetStatistics"));
        EXPECT_EQ(RecordingAdapter::LastSettings[dcsVariableSequence].toLongLong(), 0);
        EXPECT_EQ(RecordingAdapter::LastSettings[dcsRecordSequence].toLongLong(), 1);
        EXPECT_FALSE(RecordingAdapter::LastSettings[s_Start].isValid());
        EXPECT_FALSE(RecordingAdapter::LastSettings[s_End].isValid());
        // The window of 100 records leaves rows - 100 scroll positions.
        EXPECT_TRUE(panel.hsChart->isVisible());
        EXPECT_EQ(panel.hsChart->maximum(), rows - 100);
        EXPECT_EQ(panel.chartStack->currentIndex(), chartslot::kSequentialDistribution);
        panel.hsChart->setValue(40);
        QApplication::processEvents();
        EXPECT_EQ(RecordingAdapter::LastSettings[dcsStartAt].toLongLong(), 40);
        // The variable control moves the column the chart draws.
        panel.udVariableSequence->setValue(3);
        QApplication::processEvents();
        EXPECT_EQ(RecordingAdapter::LastSettings[dcsVariableSequence].toLongLong(), 3);
        // Another slot without an adapter shows the empty chart area.
        Choose(panel.cmbCharts, chartslot::kHistogram);
        EXPECT_EQ(panel.chartStack->currentIndex(), 0);
        EXPECT_TRUE(panel.picBins->isVisible());
        panel.Dispose(true);
        EXPECT_EQ(log.back(), QStringLiteral("Dispose"));
    }
    RecordingAdapter::Log = nullptr;
    registry.Register(name, previous);
    registry.Register(histogram, previousHistogram);
}

TEST(ctlDataPanel, TheGridScrollsByTheWheelAndFitsItsColumns)
{
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    ctlData panel;
    ShowTraining(panel, sample);
    controls::MRVNFlexGrid* grid = panel.Grid();
    QScrollBar* bar = grid->ScrollBar();
    ASSERT_FALSE(bar->isHidden()) << grid->Rows() << " rows, " << grid->GridRows() << " grid rows, height "
                                  << grid->height() << ", visible " << grid->isVisible();
    EXPECT_EQ(bar->toolTip(), QStringLiteral("Point 1"));
    QWidget* viewport = grid->Grid()->viewport();
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        QApplication::processEvents();
    };
    // One record per notch, whatever the size of the turn.
    struct Step {
        int Delta;
        long Top;
    };
    const Step steps[] = {{120, 0}, {-120, 1}, {-360, 2}, {-1, 3}, {120, 2}, {240, 1}, {120, 0}, {120, 0}};
    for (const Step& step : steps) {
        wheel(step.Delta);
        EXPECT_EQ(grid->TopRow(), step.Top) << step.Delta;
        EXPECT_EQ(grid->GridText(1, 0), QString::number(step.Top + 1));
        EXPECT_EQ(bar->toolTip(), QStringLiteral("Point %1").arg(step.Top + 1));
    }
    // At the end of the bar a further notch changes nothing.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    wheel(-120);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->toolTip(), QStringLiteral("Point %1").arg(bar->maximum() + 1));

    // Each column fits its longest text: a tenth more than as many capital
    // M for ten characters or more, half more (but at least 650 twips) below.
    const QFontMetricsF metrics(grid->Grid()->font());
    for (long c = 1; c < grid->GridCols(); ++c) {
        long longest = 0;
        for (long r = 0; r < grid->GridRows(); ++r)
            longest = std::max<long>(longest, grid->GridText(r, c).size());
        const double m = metrics.horizontalAdvance(QString(int(longest), QLatin1Char('M'))) * 15;
        const double expected = longest >= 10 ? m * 1.1 : std::max(650.0, m * 1.5);
        // Widths are kept in whole pixels.
        EXPECT_NEAR(grid->ColWidth(c), expected, 15.0) << grid->GridText(0, c).toStdString();
    }
}

TEST(ctlDataPanel, CopySelectedTakesTheStatisticsValueOnlyWhenOneIsSelected)
{
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    ctlData panel;
    ShowTraining(panel, sample);
    QTreeWidget* tree = panel.pgStatsData;
    const auto popUp = [&] { emit tree->customContextMenuRequested(QPoint(5, 5)); };
    tree->setCurrentItem(nullptr);
    tree->clearSelection();
    auto picked = popupmenus::Pick(popUp, {QStringLiteral("Copy Selected")});
    ASSERT_TRUE(picked.Found);
    EXPECT_FALSE(picked.Enabled);
    EXPECT_EQ(picked.Entries, (QStringList{QStringLiteral("Copy All"), QStringLiteral("Copy Selected")}));
    // A category has no value to copy.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(popupmenus::Pick(popUp, {QStringLiteral("Copy Selected")}).Enabled);
    // "Records" of the general category: its value alone.
    QTreeWidgetItem* records = tree->topLevelItem(0)->child(0);
    ASSERT_EQ(records->text(0), QStringLiteral("Records"));
    tree->setCurrentItem(records);
    QApplication::clipboard()->clear();
    picked = popupmenus::Pick(popUp, {QStringLiteral("Copy Selected")});
    EXPECT_TRUE(picked.Enabled);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::number(sample.TrainingRows()));
    // Copy All: the pane as text, categories apart by an empty line.
    QApplication::clipboard()->clear();
    popupmenus::Pick(popUp, {QStringLiteral("Copy All")});
    const QString all = QApplication::clipboard()->text();
    EXPECT_TRUE(all.startsWith(QStringLiteral("General\r\nRecords\t%1\r\n").arg(sample.TrainingRows())));
    EXPECT_TRUE(all.contains(QStringLiteral("\r\n\r\nActive Model\r\nID\t")));
}

TEST(ctlDataPanel, CountingLockAndNotifications)
{
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("BreastCancer.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    ctlData panel;
    panel.show();
    QString status;
    panel.Restore(sample.Run->Parameters(), sample.Run, status);
    // SuspendEvents counts and never goes below zero.
    panel.SetSuspendEvents(true);
    panel.SetSuspendEvents(true);
    panel.SetSuspendEvents(false);
    EXPECT_TRUE(panel.SuspendEvents());
    panel.SetSuspendEvents(false);
    panel.SetSuspendEvents(false);
    EXPECT_FALSE(panel.SuspendEvents());
    panel.SetSuspendEvents(true);
    EXPECT_TRUE(panel.SuspendEvents());
    panel.SetSuspendEvents(false);
    // Nested locks leave the controls as they were after the last unlock.
    const bool enabled = panel.cmbVariables->isEnabled();
    panel.LockAll();
    panel.LockAll();
    EXPECT_FALSE(panel.cmbVariables->isEnabled());
    panel.UnlockAll();
    EXPECT_FALSE(panel.cmbVariables->isEnabled());
    panel.UnlockAll();
    EXPECT_EQ(panel.cmbVariables->isEnabled(), enabled);
    EXPECT_FALSE(panel.SuspendEvents());
    panel.UnlockAll(); // without a lock: nothing
    EXPECT_FALSE(panel.SuspendEvents());

    // A notification marks the views out of date; the next Restore rebuilds
    // them and shows "Original" again.
    Choose(panel.cmbVariables, variableschoice::kHistoryModels);
    panel.ReloadModelIndexes();
    EXPECT_TRUE(panel.Presenter().NeedsRefresh());
    status = QStringLiteral("Current");
    panel.Restore(sample.Run->Parameters(), sample.Run, status);
    EXPECT_EQ(panel.Presenter().VariablesChoice, variableschoice::kOriginal);
    EXPECT_FALSE(panel.Presenter().NeedsRefresh());
    // With "2" the validation data are shown.
    status = QStringLiteral("2");
    panel.Restore(sample.Run->Parameters(), sample.Run, status);
    EXPECT_EQ(panel.Presenter().DataChoice, datachoice::kValidation);
    EXPECT_EQ(panel.Grid()->Rows(), sample.Run->GetDataset(IRun::kValidation)->Rows());
}

// A logistic model whose fitted line falls: its class 1 lies at the
// threshold and below. The records filter on the raw outputs keeps the
// records that the line misclassifies, as the Results panel counts them.
TEST(ctlDataPanel, AFallingLogisticLineFiltersTheRecordsItMisclassifies)
{
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("BreastCancerLogistic.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    // The line -0.5 x + 2 is 1/2 at the model's threshold 4.
    sample.Model->SetSlope(-0.5);
    sample.Model->SetIntercept(2.0);
    ASSERT_EQ(sample.Model->RoundingThreshold(), 4.0);
    ctlData panel;
    ShowTraining(panel, sample);
    panel.optRecords->setChecked(true);
    QApplication::processEvents();
    Choose(panel.cmbOutputType, outputtype::kRaw);

    // The fixed model's output is mean texture - mean radius (d1 - d0).
    const auto training = sample.Run->GetDataset(IRun::kTraining);
    const int y = training->TerminalCount();
    const double positive = training->GetMax(y);
    long wrong = 0, wrongByThreshold = 0;
    for (int r = 0; r < training->Rows(); ++r) {
        const double output = training->GetItem(1, r) - training->GetItem(0, r);
        const bool isPositive = training->GetItem(y, r) == positive;
        wrong += (output <= 4.0) != isPositive ? 1 : 0;
        wrongByThreshold += (output >= 4.0) != isPositive ? 1 : 0;
    }
    ASSERT_NE(wrong, wrongByThreshold) << "the records tell the line's classes from the threshold's";
    Choose(panel.cmbRecordsFilter, criterion::kMisclassifications);
    EXPECT_EQ(panel.Grid()->Rows(), wrong);
    EXPECT_EQ(panel.txtFilterCount->text(), QString::number(wrong));
    Choose(panel.cmbRecordsFilter, criterion::kHits);
    EXPECT_EQ(panel.Grid()->Rows(), training->Rows() - wrong);
}

TEST(ctlDataPanel, SyncActiveModelMovesTheRunsModelWithTheVariable)
{
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    IModelHistory* models = sample.Run->Models();
    // A second model, so that there is somewhere to move.
    if (models->Count() < 2) {
        auto second = models->NewModel(*sample.Run);
        ASSERT_TRUE(sampleruns::SetChromosome(*second, sample.Model->Chromosome()));
    }
    const long count = models->Count();
    ASSERT_GE(count, 2);
    models->GotoIndex(1);
    ctlData panel;
    ShowTraining(panel, sample);

    // Not offered outside History Models.
    EXPECT_FALSE(panel.chkSyncWithModel->isEnabled());
    Choose(panel.cmbVariables, variableschoice::kHistoryModels);
    // The sequential chart needs highlighting for it; the histogram does not.
    EXPECT_FALSE(panel.chkSyncWithModel->isEnabled());
    Choose(panel.cmbCharts, chartslot::kHistogram);
    ASSERT_TRUE(panel.chkSyncWithModel->isEnabled());
    EXPECT_EQ(panel.chkSyncWithModel->text(), QStringLiteral("Sync Active Model"));
    // Unchecked, the variable leaves the model alone.
    panel.udVariableSequence->setValue(2);
    QApplication::processEvents();
    EXPECT_EQ(models->CurrentIndex(), 1);

    panel.chkSyncWithModel->setChecked(true);
    QApplication::processEvents();
    EXPECT_TRUE(panel.Presenter().SyncActiveModel);
    EXPECT_FALSE(panel.ctlModelSelector->Enabled()) << "the variable moves the model now";
    panel.udVariableSequence->setValue(1);
    QApplication::processEvents();
    panel.udVariableSequence->setValue(2);
    QApplication::processEvents();
    EXPECT_EQ(models->CurrentIndex(), 2);
    EXPECT_EQ(panel.ctlModelSelector->NumberBox()->text(), QStringLiteral("2"));
    // Past the last model (the response column): nothing moves.
    panel.udVariableSequence->setValue(static_cast<int>(count + 1));
    QApplication::processEvents();
    if (panel.udVariableSequence->value() == count + 1) {
        EXPECT_EQ(models->CurrentIndex(), 2);
    }

    // The scatter plot: checking puts the active model into x; y never moves it.
    Choose(panel.cmbCharts, chartslot::kScatterPlot);
    panel.chkHighlight->setChecked(true);
    QApplication::processEvents();
    ASSERT_TRUE(panel.chkSyncWithModel->isEnabled());
    EXPECT_EQ(panel.chkSyncWithModel->text(), QStringLiteral("Sync X && Active Model"));
    panel.chkSyncWithModel->setChecked(false);
    QApplication::processEvents();
    EXPECT_TRUE(panel.ctlModelSelector->Enabled());
    panel.chkSyncWithModel->setChecked(true);
    QApplication::processEvents();
    EXPECT_EQ(panel.udX->value(), 2);
    panel.udY->setValue(1);
    QApplication::processEvents();
    EXPECT_EQ(models->CurrentIndex(), 2);
    panel.udX->setValue(1);
    QApplication::processEvents();
    EXPECT_EQ(models->CurrentIndex(), 1);

    // Leaving History Models unchecks it and frees the selector.
    Choose(panel.cmbVariables, variableschoice::kOriginal);
    EXPECT_FALSE(panel.chkSyncWithModel->isChecked());
    EXPECT_FALSE(panel.Presenter().SyncActiveModel);
    EXPECT_TRUE(panel.ctlModelSelector->Enabled());
}

// The values of the range pairs, in one line for the comparisons below.
struct PairValues {
    long VariableSequence, X, Line1, Y, Line2, RecordSequence, XRecord, YRecord, Bins;
    bool operator==(const PairValues&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PairValues& v)
{
    return out << "variable " << v.VariableSequence << ", x " << v.X << ", x1 " << v.Line1 << ", y " << v.Y << ", x2 "
               << v.Line2 << ", record " << v.RecordSequence << ", x record " << v.XRecord << ", y record " << v.YRecord
               << ", bins " << v.Bins;
}

PairValues Values(const DataPanelPresenter& p)
{
    return {p.VariableSequence.Value, p.X.Value,       p.Line1.Value,   p.Y.Value,   p.Line2.Value,
            p.RecordSequence.Value,   p.XRecord.Value, p.YRecord.Value, p.Bins.Value};
}

PairValues Values(const ctlData& panel)
{
    return {panel.udVariableSequence->value(),
            panel.udX->value(),
            panel.udLine1->value(),
            panel.udY->value(),
            panel.udLine2->value(),
            panel.udRecordSequence->value(),
            panel.udXScattRec->value(),
            panel.udYScattRec->value(),
            panel.udBins->value()};
}

TEST(DataPanelPairs, LinkedPairsFollowTheOneTheUserMoved)
{
    using R = Range DataPanelPresenter::*;
    // Limits and values before the change: columns 0..8, records 1..50.
    const PairValues start{0, 0, 0, 8, 8, 1, 1, 50, 12};
    const struct {
        const char* name;
        R changed;
        long value;
        std::vector<std::pair<R, Range>> limits; // other limits than the usual
        PairValues expected;
    } cases[] = {
        {"variable moves x and x1", &DataPanelPresenter::VariableSequence, 5, {}, {5, 5, 5, 8, 8, 1, 1, 50, 12}},
        {"x moves the variable and x1", &DataPanelPresenter::X, 6, {}, {6, 6, 6, 8, 8, 1, 1, 50, 12}},
        {"y moves x2", &DataPanelPresenter::Y, 3, {}, {0, 0, 0, 3, 3, 1, 1, 50, 12}},
        {"x1 moves x and the variable", &DataPanelPresenter::Line1, 4, {}, {4, 4, 4, 8, 8, 1, 1, 50, 12}},
        {"x2 moves y", &DataPanelPresenter::Line2, 2, {}, {0, 0, 0, 2, 2, 1, 1, 50, 12}},
        {"record moves the x record", &DataPanelPresenter::RecordSequence, 17, {}, {0, 0, 0, 8, 8, 17, 17, 50, 12}},
        {"x record moves the record", &DataPanelPresenter::XRecord, 23, {}, {0, 0, 0, 8, 8, 23, 23, 50, 12}},
        {"y record is linked to nothing", &DataPanelPresenter::YRecord, 9, {}, {0, 0, 0, 8, 8, 1, 1, 9, 12}},
        {"bins are linked to nothing", &DataPanelPresenter::Bins, 30, {}, {0, 0, 0, 8, 8, 1, 1, 50, 30}},
        // x outside x1's limits puts x1 to its minimum, not to its nearest end.
        {"x past x1's limits",
         &DataPanelPresenter::X,
         7,
         {{&DataPanelPresenter::Line1, {1, 6, 3}}},
         {7, 7, 1, 8, 8, 1, 1, 50, 12}},
        // y outside x2's limits leaves x2 alone.
        {"y past x2's limits",
         &DataPanelPresenter::Y,
         7,
         {{&DataPanelPresenter::Line2, {1, 6, 4}}},
         {0, 0, 0, 7, 4, 1, 1, 50, 12}},
        // A variable below the minimum of x and x1 gives them their minimum.
        {"variable below x's minimum",
         &DataPanelPresenter::VariableSequence,
         0,
         {{&DataPanelPresenter::X, {1, 8, 3}}, {&DataPanelPresenter::Line1, {1, 8, 3}}},
         {0, 1, 1, 8, 8, 1, 1, 50, 12}},
        // A value a linked pair cannot show stops at its limit.
        {"x record past the record's limits",
         &DataPanelPresenter::XRecord,
         45,
         {{&DataPanelPresenter::RecordSequence, {1, 40, 1}}},
         {0, 0, 0, 8, 8, 40, 45, 50, 12}},
    };
    for (const auto& c : cases) {
        DataPanelPresenter p;
        p.VariableSequence = {0, 8, start.VariableSequence};
        p.X = {0, 8, start.X};
        p.Line1 = {0, 8, start.Line1};
        p.Y = {0, 8, start.Y};
        p.Line2 = {0, 8, start.Line2};
        p.RecordSequence = {1, 50, start.RecordSequence};
        p.XRecord = {1, 50, start.XRecord};
        p.YRecord = {1, 50, start.YRecord};
        p.Bins = {2, 500, start.Bins};
        for (const auto& [range, limits] : c.limits)
            p.*range = limits;
        (p.*c.changed).Value = c.value;
        p.LinkPairs(p.*c.changed);
        EXPECT_EQ(Values(p), c.expected) << c.name;
    }
}

TEST(ctlDataPanel, LinkedUpDownsFollowTheOneTheUserMoved)
{
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    ctlData panel;
    ShowTraining(panel, sample);
    ASSERT_GE(panel.udX->maximum(), 5) << "the sample has too few variables";
    ASSERT_GE(panel.udRecordSequence->maximum(), 20);
    const int lastColumn = panel.udX->maximum();
    // From the reset state: variable, x, x1 at the first column; y, x2 at the
    // last; records at the first but the y record at the last.
    const PairValues start = Values(panel);
    ASSERT_EQ(start.X, 0);
    ASSERT_EQ(start.Y, lastColumn);

    using F = long PairValues::*;
    const struct {
        const char* name;
        int chartType;
        int chart;
        QSpinBox* ctlData::*box;
        int value;
        std::vector<F> moved; // the box's own value and those linked to it
    } cases[] = {
        {"scatter plot x",
         dcdVariables,
         chartslot::kScatterPlot,
         &ctlData::udX,
         3,
         {&PairValues::X, &PairValues::VariableSequence, &PairValues::Line1}},
        {"scatter plot y",
         dcdVariables,
         chartslot::kScatterPlot,
         &ctlData::udY,
         2,
         {&PairValues::Y, &PairValues::Line2}},
        {"bivariate x1",
         dcdVariables,
         chartslot::kBivariateLine,
         &ctlData::udLine1,
         4,
         {&PairValues::Line1, &PairValues::VariableSequence, &PairValues::X}},
        {"bivariate x2",
         dcdVariables,
         chartslot::kBivariateLine,
         &ctlData::udLine2,
         1,
         {&PairValues::Line2, &PairValues::Y}},
        {"sequence variable",
         dcdVariables,
         chartslot::kSequentialDistribution,
         &ctlData::udVariableSequence,
         5,
         {&PairValues::VariableSequence, &PairValues::X, &PairValues::Line1}},
        {"histogram bins", dcdVariables, chartslot::kHistogram, &ctlData::udBins, 7, {&PairValues::Bins}},
        {"record",
         dcdRecords,
         chartslot::kRecordSequence,
         &ctlData::udRecordSequence,
         7,
         {&PairValues::RecordSequence, &PairValues::XRecord}},
        {"record scatter x record",
         dcdRecords,
         chartslot::kRecordScatterPlot,
         &ctlData::udXScattRec,
         9,
         {&PairValues::XRecord, &PairValues::RecordSequence}},
    };
    for (const auto& c : cases) {
        // Back to the reset state: a change of view resets the positions.
        (c.chartType == dcdVariables ? panel.optRecords : panel.optVariables)->setChecked(true);
        QApplication::processEvents();
        (c.chartType == dcdVariables ? panel.optVariables : panel.optRecords)->setChecked(true);
        QApplication::processEvents();
        Choose(c.chartType == dcdVariables ? panel.cmbCharts : panel.cmbChartsRecords, c.chart);
        const PairValues before = Values(panel);
        QSpinBox* box = panel.*c.box;
        ASSERT_TRUE(box->isVisible()) << c.name;
        box->setValue(c.value);
        QApplication::processEvents();
        PairValues expected = before;
        for (F field : c.moved)
            expected.*field = c.value;
        EXPECT_EQ(Values(panel), expected) << c.name;
        EXPECT_EQ(Values(panel.Presenter()), expected) << c.name;
    }

    // The chart that the linked box belongs to draws the carried value: x of
    // the scatter plot moved, the sequential chart then shows that variable.
    panel.optVariables->setChecked(true);
    Choose(panel.cmbCharts, chartslot::kScatterPlot);
    panel.udX->setValue(4);
    QApplication::processEvents();
    Choose(panel.cmbCharts, chartslot::kSequentialDistribution);
    EXPECT_EQ(panel.udVariableSequence->value(), 4);
    IChartAdapter* sequence = panel.Presenter().ChartAdapter(chartslot::kSequentialDistribution);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->GetProperty(QStringLiteral("ChartIndex")).toLongLong(), 4);
    // And the record charts: the x record of the record scatter plot moved,
    // the record distribution then shows that record.
    panel.optRecords->setChecked(true);
    QApplication::processEvents();
    Choose(panel.cmbChartsRecords, chartslot::kRecordScatterPlot);
    panel.udXScattRec->setValue(12);
    QApplication::processEvents();
    Choose(panel.cmbChartsRecords, chartslot::kRecordSequence);
    EXPECT_EQ(panel.udRecordSequence->value(), 12);
    IChartAdapter* record = panel.Presenter().ChartAdapter(chartslot::kRecordSequence);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetProperty(QStringLiteral("ChartIndex")).toLongLong(), 12 - 1) << "its row, counted from 0";
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('|')).toStdString();
}

// The hub the deletion request goes through: records what is sent.
class RecordingHub final : public IHub {
public:
    void SendEvent(QObject* sender, IEventArgs& args) override { Sent.push_back({sender, args.EventId()}); }
    void Subscribe(IEventSink*) override {}
    void Unsubscribe(IEventSink*) override {}
    std::shared_ptr<IEventArgs> CreateArgs(long id, const QString&, const QString&, const QVariant&, const QVariant&,
                                           const QVariant&) override
    {
        auto args = std::make_shared<shellbase::EventArgs>();
        args->SetEventId(id);
        return args;
    }
    void RegisterWindow() override {}
    void UnRegisterWindow() override {}
    long RegisteredWindows() const override { return 0; }
    std::vector<std::pair<QObject*, long>> Sent;
};

TEST(ctlDataPanel, DeleteRecordsGoesToTheHubWithThePanelAsSender)
{
    RecordingHub hub;
    foundation::LibraryServices::SetHub(&hub);
    ctlData panel;
    panel.RequestDeleteRecords();
    ASSERT_EQ(hub.Sent.size(), 1u);
    EXPECT_EQ(hub.Sent[0].first, &panel);
    EXPECT_EQ(hub.Sent[0].second, cmd::kDeleteRecords);
    foundation::LibraryServices::SetHub(nullptr);
}

} // namespace

// The range controls over the charts carry the captions of the panel's
// form: the scatter plots' pairs "x:" and "y:", the bivariate line's "x1:"
// and "x2:", the histograms' "Bins:"; the variable, record and statistic
// numbers have none.
TEST(ctlDataPanel, TheRangeControlsCarryTheFormsCaptions)
{
    PromptRecorder prompts;
    FixedModelSample sample;
    if (!sample.Open("Diabetes.gep"))
        MRVN_SAMPLES_NOT_BUILT();
    ctlData panel;
    ShowTraining(panel, sample);
    // The group's captions in their order, on one line or two.
    const auto captions = [](QWidget* group) {
        QStringList texts;
        for (QLabel* label : group->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            texts << label->text();
        return texts;
    };
    const struct {
        QWidget* group;
        QStringList captions;
    } groups[] = {
        {panel.picXY, {QStringLiteral("x:"), QStringLiteral("y:")}},
        {panel.picBivariateLine, {QStringLiteral("x1:"), QStringLiteral("x2:")}},
        {panel.picXYRecordScatters, {QStringLiteral("x:"), QStringLiteral("y:")}},
        {panel.picBins, {QStringLiteral("Bins:")}},
        {panel.picVariableSeq, {}},
        {panel.picRecordSeq, {}},
        {panel.picStats, {}},
    };
    for (const auto& g : groups) {
        SCOPED_TRACE(g.group->objectName().toStdString());
        EXPECT_EQ(captions(g.group), g.captions);
    }
}
