// The data-preparation dialogs driven through their widgets on a prepared
// run; with MRVN_PANEL_PICTURES set, each dialog's picture is saved for the
// documentation.
#include "interfaces/IDataSet.h"
#include "library/dataprep/frmMappingDialogs.h"
#include "library/dataprep/frmPartitionDataSets.h"
#include "library/dataprep/frmSmallDialogs.h"
#include "library/foundation/PromptRecorder.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/core/Run.h"
#include "support/CancelWhileHeld.h"
#include "support/FileDigest.h"
#include "support/KeyClicks.h"
#include "support/PreparedRunFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace dataprep;
using prepfixture::PreparedRun;

using Prompts = PromptRecorder;

// Returns before it touches the dialog when MRVN_PANEL_PICTURES is unset or empty, so an ordinary
// run neither resizes the dialog nor writes to disk. Otherwise the dialog is shrunk or grown to
// its size hint and grabbed in the state the test has brought it to, which is why the tests call
// this in mid-course.
void Picture(QWidget& dialog, const char* name)
{
    const QString folder = qEnvironmentVariable("MRVN_PANEL_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    dialog.adjustSize();
    dialog.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Types text into a line edit as the keyboard does.
using testsupport::KeyClicks;

// Looks a widget up by object name and type at any depth below parent, so renaming a widget in a
// dialog breaks the tests here. EXPECT is used because the ASSERT macros need a function returning
// void; a miss is reported with the name, and the caller gets null.
template <typename T>
T* Child(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Follows one split of 8 records through the dialog: slider to boxes, box to slider, counts to
// percentages, then the alternating split, whose result is read from the run after OK.
TEST(PartitionDialog, TypingAndTheSliderAgreeAndOkSplitsTheRun)
{
    // Constructed before the dialog and so destroyed after it; Shown gathers the messages put up
    // meanwhile, and an empty list later proves that OK complained of nothing.
    Prompts prompts;
    PreparedRun prepared;
    frmPartitionDataSets dialog;
    ASSERT_TRUE(dialog.Init(prepared.Run.get()));
    dialog.show();
    auto* training = Child<QLineEdit>(dialog, "txtDataSet1");
    auto* validation = Child<QLineEdit>(dialog, "txtDataSet2");
    auto* slider = Child<QSlider>(dialog, "slPartition");
    EXPECT_EQ(Child<QLabel>(dialog, "lblRecords")->text(), QStringLiteral("8"));
    EXPECT_EQ(slider->maximum(), 8);
    // The opening split is 6 of the 8 records, 6/8 = 75%, which the alternate label shows beside
    // the count.
    EXPECT_EQ(slider->value(), 6);
    EXPECT_EQ(Child<QLabel>(dialog, "lblTrainAlternate")->text(), QStringLiteral("75%"));

    slider->setValue(4);
    EXPECT_EQ(training->text(), QStringLiteral("4"));
    EXPECT_EQ(validation->text(), QStringLiteral("4"));
    // Selecting the text first makes the typed 5 replace the 4 instead of joining it. The slider
    // then follows to 5 and the other box takes the rest, 8 - 5 = 3.
    training->selectAll();
    KeyClicks(training, QStringLiteral("5"));
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(validation->text(), QStringLiteral("3"));

    // In percentage mode box and label change places: the box shows 5/8 = 62.5 and the label the
    // count 5.
    Child<QCheckBox>(dialog, "chkPercentage")->click();
    EXPECT_EQ(training->text(), QStringLiteral("62.5"));
    EXPECT_EQ(Child<QLabel>(dialog, "lblTrainAlternate")->text(), QStringLiteral("5"));
    // The second partition type leaves nothing to slide: the slider is disabled and goes to half
    // of the 8 records.
    Child<QRadioButton>(dialog, "optPartitionType2")->click();
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->value(), 4);
    Picture(dialog, "partition");

    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_TRUE(dialog.OKPressed);
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('\n')).toStdString();
    const auto train = prepared.Run->GetDataset(IRun::kTraining);
    ASSERT_EQ(train->Rows(), 4);
    // Rows count from 0 and original indexes from 1: the second training row is the third record,
    // as expected when records 1, 3, 5 and 7 train.
    EXPECT_EQ(train->GetRowOriginalIndex(1), 3) << "odd records train";
}

// After OK the split runs behind the wait form, and the data sets are then
// read again behind the same form: it reads "Reading the data sets..." and
// its bar follows the reading (the work's shares, as the form shows them,
// read on the window's thread while the work tells them).
TEST(PartitionDialog, OkReadsTheDataSetsAgainBehindTheSameWaitForm)
{
    Prompts prompts;
    PreparedRun prepared;
    frmPartitionDataSets dialog;
    ASSERT_TRUE(dialog.Init(prepared.Run.get()));
    dialog.show();
    // What one progress report found on the screen. Form stays null and the texts stay empty when
    // no wait form was visible at that moment.
    struct Seen {
        const QWidget* Form = nullptr;
        QString Title, Label;
    };
    std::vector<Seen> seen;
    // The hook is called from the work's thread, but widgets may be touched on the window's thread
    // alone, so the look at them is queued to the dialog's thread. The blocking connection waits
    // for it, which keeps the reference to now valid and fills it before it is stored; called on
    // the window's own thread it would deadlock.
    foundation::WaitHelpers::ProgressProbe() = [&](double) {
        Seen now;
        QMetaObject::invokeMethod(
            &dialog,
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* form = qobject_cast<foundation::frmWait*>(top); form && form->isVisible())
                        now = {form, form->windowTitle(), form->LabelText()};
            },
            Qt::BlockingQueuedConnection);
        seen.push_back(now);
    };
    Child<QPushButton>(dialog, "OKButton")->click();
    // The hook holds references to this test's locals, so it is cleared before they go out of
    // scope; a later test's work would otherwise call into dead objects.
    foundation::WaitHelpers::ProgressProbe() = nullptr;
    EXPECT_TRUE(dialog.OKPressed);
    EXPECT_TRUE(prompts.Shown.isEmpty()) << prompts.Shown.join(QLatin1Char('\n')).toStdString();
    // Finds the first report made under the reading label. The reports before it must belong to
    // the split, so finding it at the very beginning also fails.
    const auto reading = std::find_if(seen.begin(), seen.end(), [](const Seen& s) {
        return s.Label == QStringLiteral("Reading the data sets...");
    });
    ASSERT_NE(reading, seen.end()) << "the data sets were read again without the form";
    ASSERT_NE(reading, seen.begin()) << "nothing was told of the split";
    EXPECT_EQ(reading->Title, QStringLiteral("Reading"));
    // The reading entry took its label from a visible form, so its pointer is not null. Comparing
    // each entry with the first therefore catches a second form as well as a moment without one.
    for (auto s = seen.begin(); s != seen.end(); ++s)
        EXPECT_EQ(s->Form, seen.front().Form) << "another form, or none, at share " << (s - seen.begin());
}

// Goes from a type without a range to one with a range, tries an empty range, then mends it by
// typing one more digit.
TEST(NormalizationDialog, TheRangeBoxesFollowTheTypeAndABadRangeIsRefused)
{
    Prompts prompts;
    PreparedRun prepared;
    frmNormalization dialog;
    dialog.Init(prepared.Run.get());
    dialog.show();
    auto* min = Child<QLineEdit>(dialog, "txtMin");
    auto* max = Child<QLineEdit>(dialog, "txtMax");
    EXPECT_TRUE(Child<QRadioButton>(dialog, "optNorm0")->isChecked()) << "the run's stored type 0";
    EXPECT_FALSE(min->isEnabled());
    Child<QRadioButton>(dialog, "optNorm3")->click();
    EXPECT_TRUE(min->isEnabled());
    // Cleared first, so the box holds just what is typed next, whatever the dialog put there.
    min->clear();
    KeyClicks(min, QStringLiteral("5"));
    max->clear();
    KeyClicks(max, QStringLiteral("5x")); // the letter never gets in
    EXPECT_EQ(max->text(), QStringLiteral("5"));
    Picture(dialog, "normal");
    // Minimum and maximum are both 5 here. The maximum must be strictly greater, so equal values
    // are refused with one message and the dialog does not count as accepted.
    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_FALSE(dialog.OKPressed);
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_EQ(prompts.Shown[0], QStringLiteral("The value for the new maximum must be greater than the min."));
    // The box is not cleared this time: the 0 is appended to the 5, giving 50, which is greater
    // than 5 and is what the presenter then returns.
    KeyClicks(max, QStringLiteral("0"));
    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_TRUE(dialog.OKPressed);
    EXPECT_EQ(dialog.Presenter()->NewMax(), 50.0);
}

TEST(ChangeDataSetDialog, CaptionAndChoices)
{
    PreparedRun prepared;
    // Done before Init, so the dialog meets a run without a validation set; the caption expected
    // below offers adding as well as changing.
    prepared.Run->RemoveDataSet(IRun::kValidation);
    frmChangeDataSet dialog;
    dialog.Init(prepared.Run.get());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change/Add Dataset"));
    Child<QRadioButton>(dialog, "optDataSet2")->click();
    auto* source = Child<QComboBox>(dialog, "cmbDataSourceType");
    EXPECT_EQ(source->count(), 3);
    // Going back to the first choice after trying the second checks that WhatDataSet reports the
    // button checked at OK, not one clicked earlier.
    Child<QRadioButton>(dialog, "optDataSet1")->click();
    Picture(dialog, "changedataset");
    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_TRUE(dialog.OKPressed);
    EXPECT_EQ(dialog.WhatDataSet(), 1);
}

// Init returns false after a single message, and the dialog is never shown; a caller has to heed
// the return value.
TEST(ClassMergingDialog, ATwoClassRunGetsTheMessageOnly)
{
    Prompts prompts;
    PreparedRun prepared;
    frmClassMerging dialog;
    EXPECT_FALSE(dialog.Init(prepared.Run.get()));
    ASSERT_EQ(prompts.Shown.size(), 1);
}

// Turns the run's third variable, d2, into a copy of the colour variable d1, since merging needs a
// response of more than two classes.
TEST(ClassMergingDialog, MergingAColourResponse)
{
    Prompts prompts;
    PreparedRun prepared;
    auto& run = *prepared.Run;
    {
        // The inner scope closes this connection before the run reads its file again.
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        db.Exec("UPDATE TrainingSet SET d2 = d1");
        db.Exec("UPDATE TestingSet SET d2 = d1");
        // The old d2 categories must go before d1's are renamed to d2; in the other order this
        // delete would take the renamed ones too.
        db.Exec("DELETE FROM DataSetColumnCategories WHERE Name = 'd2'");
        db.Exec("UPDATE DataSetColumnCategories SET Name = 'd2' WHERE Name = 'd1'");
        db.Exec("UPDATE DataSetColumn SET IsNominal = 1 WHERE ColumnIndex = 2");
    }
    // The tables were changed behind the run's back, so the data sets it already holds have to be
    // read again before the dialog sees three colours.
    run.ReloadDataSets();
    frmClassMerging dialog;
    ASSERT_TRUE(dialog.Init(&run));
    dialog.show();
    EXPECT_FALSE(Child<QRadioButton>(dialog, "optType1")->isEnabled());
    auto* classes = Child<QComboBox>(dialog, "cmbPositiveClass");
    EXPECT_EQ(classes->count(), 3);
    auto* grid = Child<QTreeWidget>(dialog, "pgStats");
    EXPECT_EQ(grid->topLevelItem(0)->childCount(), 4);
    // 3 of the 8 records are 3/8 = 37.5%; the count follows in brackets.
    EXPECT_EQ(grid->topLevelItem(0)->child(1)->text(1), QStringLiteral("37.5% (3)"));
    classes->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
    // it itself to make the dialog react.
    emit classes->activated(1);
    EXPECT_EQ(Child<QLabel>(dialog, "lblPositiveClassCounts")->text(), QStringLiteral("37.5% (3)"));
    Picture(dialog, "classmerging");
    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_TRUE(dialog.OKPressed) << prompts.Shown.join(QLatin1Char('\n')).toStdString();
    // The class chosen by index 1 reaches the run at OK, as its name and not as a number.
    EXPECT_EQ(run.PositiveClass(), QStringLiteral("green"));
}

// The statistics grid shows the general form: a figure of many digits in
// full, a small one with an exponent "E".
TEST(ClassMergingDialog, StatisticsShowTheGeneralForm)
{
    Prompts prompts;
    PreparedRun prepared(0);
    auto& run = *prepared.Run;
    {
        runfile::SqliteDb db(run.Path().toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        // Dividing by 7.0 forces real division, which gives figures with endless decimals: the
        // largest, 6/7, must show as 0.857142857142857, cut to 15 significant digits.
        db.Exec("UPDATE TrainingSet SET d2 = d0 / 7.0");
        db.Exec("UPDATE TestingSet SET d2 = d0 / 7.0");
        // Rows where the division gave 0 get a tiny value instead, which becomes the minimum and
        // must show with an exponent, as 3.01875E-05.
        db.Exec("UPDATE TrainingSet SET d2 = 3.01875e-05 WHERE d2 = 0");
        db.Exec("UPDATE TestingSet SET d2 = 3.01875e-05 WHERE d2 = 0");
        db.Exec("DELETE FROM DataSetColumnCategories WHERE Name = 'd2'");
    }
    run.ReloadDataSets();
    frmClassMerging dialog;
    ASSERT_TRUE(dialog.Init(&run)) << prompts.Shown.join(QLatin1Char('\n')).toStdString();
    dialog.show();
    const auto* stats = Child<QTreeWidget>(dialog, "pgStats")->topLevelItem(0);
    ASSERT_EQ(stats->childCount(), 6);
    // Child is the row's place under the grid's first heading; caption and value are both checked,
    // so a reordered grid fails visibly.
    const struct {
        int Child;
        const char* Caption;
        const char* Value;
    } cases[] = {
        {1, "Minimum", "3.01875E-05"},
        {2, "Maximum", "0.857142857142857"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stats->child(c.Child)->text(0), QLatin1String(c.Caption));
        EXPECT_EQ(stats->child(c.Child)->text(1), QLatin1String(c.Value));
    }
}

// Paste Mapping from the table's context menu: the Mapping cells show the
// lines as they were pasted, and the rows take their numbers.
TEST(CategoryMappingDialog, PastedLinesShowAsTheyWerePasted)
{
    Prompts prompts;
    PreparedRun prepared;
    auto& run = *prepared.Run;
    frmCategoryMapping dialog;
    dialog.Init(&run);
    dialog.show();
    auto* table = Child<QTableWidget>(dialog, "rcMappings");
    ASSERT_EQ(table->rowCount(), 3);
    // Two lines for three rows, with Windows line ends: neither a carriage return nor the final
    // line break may end up in a cell or count as a further line.
    QApplication::clipboard()->setText(QStringLiteral("7\r\n8\r\n"));
    bool chosen = false;
    QTimer poll;
    // The menu handles its own events while it is open, so the test cannot act after the signal
    // below; this timer, started beforehand, does the choosing from within. It looks again at each
    // tick until a popup is there, then stops so that it acts once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("mnuPaste"))
                menu->setActiveAction(a);
        // Noted before Return is sent, because the key triggers the action and closes the menu. It
        // stays false when no entry named mnuPaste was found to activate.
        chosen = menu->activeAction() != nullptr;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    poll.start(10);
    // Column 4 holds the mapping. The signal is emitted directly, with the middle of the first
    // row's cell as the place of the click.
    emit table->customContextMenuRequested(table->visualItemRect(table->item(0, 4)).center());
    ASSERT_TRUE(chosen) << "no Paste Mapping in the menu";
    EXPECT_TRUE(prompts.Shown.empty());
    // Pasted text stays as it is, 7 and not 7.0; a value typed into the cell is rewritten with a
    // decimal, as the next test shows.
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("7"));
    EXPECT_EQ(table->item(1, 4)->text(), QStringLiteral("8"));
    EXPECT_EQ(table->item(2, 4)->text(), QStringLiteral("3.0")) << "a row without a line keeps its mapping";
    // Every column's caption shows whole, also in bold, as the captions of a
    // selected row's cells show.
    const QHeaderView* header = table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    for (int c = 0; c < table->columnCount(); ++c)
        EXPECT_GE(header->sectionSize(c),
                  QFontMetrics(bold).horizontalAdvance(table->horizontalHeaderItem(c)->text()) + 8)
            << table->horizontalHeaderItem(c)->text().toStdString();
    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_TRUE(dialog.OKPressed);
    // GetItem takes the variable first and the record second: the first record is red and now
    // reads 7, the second is green and reads 8.
    EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(1, 0), 7.0);
    EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(1, 1), 8.0);
}

// Edits in a first dialog and cancels, then makes the same edit in a second one and accepts it, so
// that the two outcomes can be compared on one run.
TEST(CategoryMappingDialog, AnEditedCellReachesTheDataAndCancelUndoesIt)
{
    Prompts prompts;
    PreparedRun prepared;
    auto& run = *prepared.Run;
    {
        frmCategoryMapping dialog;
        dialog.Init(&run);
        // Must be false at the start, or the check after the Cancel click would prove nothing.
        ASSERT_FALSE(dialog.CancelPressed);
        dialog.show();
        auto* table = Child<QTableWidget>(dialog, "rcMappings");
        ASSERT_EQ(table->rowCount(), 3);
        EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("red"));
        EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("1.0"));
        EXPECT_FALSE(table->item(0, 3)->flags() & Qt::ItemIsEditable);
        // Setting the item's text stands for an edit by the user: the dialog takes the 7 and
        // writes it back as 7.0.
        table->item(2, 4)->setText(QStringLiteral("7"));
        EXPECT_EQ(table->item(2, 4)->text(), QStringLiteral("7.0"));
        table->item(1, 4)->setText(QStringLiteral("green"));
        EXPECT_TRUE(prompts.Shown.empty()) << "a text that is no number is refused without a word";
        EXPECT_EQ(table->item(1, 4)->text(), QStringLiteral("2.0")) << "the row keeps its mapping";
        Picture(dialog, "categorymapping");
        Child<QPushButton>(dialog, "CancelButton")->click();
        EXPECT_TRUE(dialog.CancelPressed);
    }
    // The third category still maps to 3.0 in the run, though the cancelled dialog had shown 7.0.
    EXPECT_EQ(run.CategoryMap(1).at(2).Mapping, 3.0);
    frmCategoryMapping again;
    again.Init(&run);
    auto* table = Child<QTableWidget>(again, "rcMappings");
    table->item(2, 4)->setText(QStringLiteral("7"));
    Child<QPushButton>(again, "OKButton")->click();
    EXPECT_TRUE(again.OKPressed);
    EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(1, 2), 7.0);
}

// The variable selector of the mapping dialogs, typed into as the user
// does: a number above the last position gives the last position, a text
// that is no number the first.
TEST(MappingVariableSelector, TypedEntriesStayInTheRange)
{
    // Typed is entered over a starting value of 2 in a range of 1 to 4; Value and Shown are what
    // the box must then hold and display. For example, 12 passes through 1 on its way and ends at
    // 4.
    struct Case {
        const char* Typed;
        int Value;
        const char* Shown;
    } const cases[] = {
        {"9", 4, "4"}, {"3", 3, "3"}, {"4", 4, "4"}, {"12", 4, "4"}, {"x", 1, "1"}, {"2", 2, "2"},
    };
    for (const Case& c : cases) {
        VariableSpinBox box;
        box.setRange(1, 4);
        box.setValue(2);
        // Keeps the last value signalled. 0 lies outside the range, so it can only mean that no
        // change was signalled.
        int shown = 0;
        QObject::connect(&box, &QSpinBox::valueChanged, [&](int k) { shown = k; });
        box.show();
        box.activateWindow();
        box.setFocus();
        // Activation and focus are settled by events, so these are processed before the focus
        // widget is asked for.
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Ctrl+A selects the 2 already there, so that the typed text replaces it; the keys go to
        // the widget with the focus, as a real keyboard's would.
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(focus, &selectAll);
        KeyClicks(focus, QLatin1String(c.Typed));
        QApplication::processEvents();
        EXPECT_EQ(box.value(), c.Value) << c.Typed;
        EXPECT_EQ(box.text(), QLatin1String(c.Shown)) << c.Typed;
        // Typing 2 over 2 changes nothing, so no signal is due and shown stays 0; in the other
        // cases it must equal the new value.
        EXPECT_EQ(shown, c.Value == 2 ? 0 : c.Value) << c.Typed << ": the dialog shows that variable";
    }
}

// Picks Average and then Median for the one variable with a missing value, and checks that the
// figure shown is the one written at OK.
TEST(MissingMappingDialog, ATypeFromTheDropDownFillsTheMapping)
{
    Prompts prompts;
    PreparedRun prepared;
    auto& run = *prepared.Run;
    frmMissingMapping dialog;
    dialog.Init(&run);
    dialog.show();
    EXPECT_EQ(Child<QLabel>(dialog, "lblAffectedVariables")->text(), QStringLiteral("1"));
    EXPECT_EQ(Child<QLabel>(dialog, "lblMissingValues")->text(), QStringLiteral("1"));
    auto* table = Child<QTableWidget>(dialog, "rcMappings");
    ASSERT_EQ(table->rowCount(), 1);
    auto* type = qobject_cast<QComboBox*>(table->cellWidget(0, 3));
    ASSERT_TRUE(type);
    EXPECT_EQ(type->count(), 6);
    EXPECT_EQ(type->currentText(), QStringLiteral("User Defined"));
    type->setCurrentIndex(0);
    emit type->activated(0); // Average, 33/7: a computed figure, in the general form
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("4.71428571428571"));
    // The cell's combo box is fetched again after each choice, so the test does not depend on the
    // earlier widget still being the one in the table.
    type = qobject_cast<QComboBox*>(table->cellWidget(0, 3));
    type->setCurrentIndex(1);
    emit type->activated(1); // Median
    type = qobject_cast<QComboBox*>(table->cellWidget(0, 3));
    EXPECT_EQ(type->currentText(), QStringLiteral("Median"));
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("5"));
    // A computed type owns its figure, so the mapping cell cannot be edited while Median is
    // chosen.
    EXPECT_FALSE(table->item(0, 4)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(Child<QTreeWidget>(dialog, "pgStats")->topLevelItem(0)->childCount(), 6);
    // The variable's own statistics still show the average, 33/7, to 15 significant digits:
    // choosing Median changes the mapping and not the statistics.
    EXPECT_EQ(Child<QTreeWidget>(dialog, "pgStats")->topLevelItem(0)->child(3)->text(1),
              QStringLiteral("4.71428571428571"));
    Picture(dialog, "missingmapp");
    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_TRUE(dialog.OKPressed) << prompts.Shown.join(QLatin1Char('\n')).toStdString();
    // The third record of the first variable was the missing one and now holds the median.
    EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(0, 2), 5.0);
}

// OK writes the records and reads the data sets back off the window's
// thread: meanwhile the dialog's buttons rest, and neither Escape nor its
// closing ends it under the work; the work then ends and the dialog closes.
TEST(MissingMappingDialog, WhileOksWorkRunsTheDialogNeitherClosesNorTakesInput)
{
    Prompts prompts;
    PreparedRun prepared;
    auto& run = *prepared.Run;
    frmMissingMapping dialog;
    dialog.Init(&run);
    dialog.show();
    auto* type = qobject_cast<QComboBox*>(Child<QTableWidget>(dialog, "rcMappings")->cellWidget(0, 3));
    ASSERT_TRUE(type);
    type->setCurrentIndex(1);
    emit type->activated(1); // Median, 5
    auto* ok = Child<QPushButton>(dialog, "OKButton");
    auto* cancel = Child<QPushButton>(dialog, "CancelButton");
    // Each flag starts at the opposite of what is expected below, so the test also fails if the
    // callback never runs.
    bool okEnabled = true, cancelEnabled = true, visible = false, cancelPressed = true;
    {
        // Held once it told its first share: the dialog is tried meanwhile,
        // and the disabled OK clicked lets the work go on.
        testsupport::CancelWhileHeld held(foundation::WaitHelpers::ProgressProbe(), [&]() -> QAbstractButton* {
            okEnabled = ok->isEnabled();
            cancelEnabled = cancel->isEnabled();
            // Escape and close() are the two ways a user could end a dialog without its buttons;
            // both are tried before the state is noted.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &escape);
            dialog.close();
            visible = dialog.isVisible();
            cancelPressed = dialog.CancelPressed;
            return ok;
        });
        ok->click();
        EXPECT_TRUE(held.Held()) << "the mapping told no progress";
        EXPECT_TRUE(held.Clicked);
    }
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_TRUE(visible) << "the dialog closed under the mapping";
    EXPECT_FALSE(cancelPressed);
    EXPECT_TRUE(dialog.OKPressed) << prompts.Shown.join(QLatin1Char('\n')).toStdString();
    // The refused close leaves nothing behind: once the work is done the dialog closes by itself,
    // as accepted.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(0, 2), 5.0);
}

// OK's writing runs behind a wait form; its Stop (clicked while the records
// are written) leaves the dialog open with the mappings it shows and the
// run and its file as they were; OK again writes them and closes it.
TEST(CategoryMappingDialog, AStoppedOkKeepsTheDialogAndItsMappingsASecondOkWritesThem)
{
    Prompts prompts;
    PreparedRun prepared;
    auto& run = *prepared.Run;
    // The file's digest and the data set object are both taken before any edit; finding them equal
    // after the Stop shows that nothing was written and nothing reloaded.
    const QByteArray before = testsupport::FileDigest(run.Path());
    const auto training = run.GetDataset(IRun::kTraining);
    frmCategoryMapping dialog;
    dialog.Init(&run);
    dialog.show();
    auto* table = Child<QTableWidget>(dialog, "rcMappings");
    // Red and green exchange their numbers 1 and 2. Applied one after the other, 1 to 2 and then 2
    // to 1, red would end at 1 again; the final checks for 2 and 1 therefore need both mapped from
    // the original values.
    table->item(0, 4)->setText(QStringLiteral("2"));
    table->item(1, 4)->setText(QStringLiteral("1"));
    auto* ok = Child<QPushButton>(dialog, "OKButton");
    {
        testsupport::CancelWhileHeld held(foundation::WaitHelpers::ProgressProbe(), testsupport::WaitFormCancel,
                                          0.01);
        ok->click();
        EXPECT_TRUE(held.Held()) << "the mapping told no progress";
        EXPECT_TRUE(held.Clicked) << "no Stop to click";
    }
    EXPECT_TRUE(dialog.isVisible()) << "the dialog closed at the Stop";
    EXPECT_FALSE(dialog.OKPressed);
    ASSERT_EQ(prompts.Shown.size(), 1);
    EXPECT_TRUE(prompts.Shown[0].contains(QStringLiteral("not mapped"))) << prompts.Shown[0].toStdString();
    // The edits survive the Stop in the table, while the run's own map, checked below, still has
    // 1.0 for red.
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("2.0"));
    EXPECT_EQ(table->item(1, 4)->text(), QStringLiteral("1.0"));
    EXPECT_TRUE(ok->isEnabled());
    Picture(dialog, "categorymapping-stopped");
    EXPECT_EQ(run.GetDataset(IRun::kTraining), training);
    EXPECT_EQ(run.CategoryMap(1).at(0).Mapping, 1.0);
    EXPECT_EQ(testsupport::FileDigest(run.Path()), before);

    // The holding object is gone by now, so this OK runs through without a Stop.
    ok->click();
    EXPECT_TRUE(dialog.OKPressed);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(1, 0), 2.0) << "red";
    EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(1, 1), 1.0) << "green";
    EXPECT_EQ(run.GetDataset(IRun::kTraining)->GetItem(1, 2), 3.0) << "blue";
}

} // namespace
