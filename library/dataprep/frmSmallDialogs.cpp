/*
 * Holds three small dialogs, for normalizing data, for choosing another data set and for merging
 * or discretizing classes, plus the button helpers they share. In each, the constructor builds and
 * connects the controls, Init creates the presenter and fills them, and user actions go straight
 * to the presenter. Init must therefore come before any input. The normalization and class dialogs
 * refresh themselves through Show and close only when the presenter's Ok succeeds, whereas the
 * data set dialog just records the choice. Class merging can take long, so its presenter is lent a
 * runner that works behind a wait form, for the length of one call.
 */
#include "library/dataprep/frmSmallDialogs.h"

#include "library/dataprep/DialogCommon.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/Hourglass.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dataprep {
namespace {

// autoDefault is switched off so that Qt does not pick the button as the one Enter presses while
// the user types in a box.
QPushButton* Button(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// Help, OK and Cancel on one row under the dialog.
QHBoxLayout* ButtonRow(foundation::HelpControl*& help, QPushButton*& ok, QPushButton*& cancel)
{
    // The three pointers are handed back through the references because each dialog connects the
    // buttons in its own way.
    help = new foundation::HelpControl;
    help->setObjectName(QStringLiteral("HelpControl"));
    ok = Button(QStringLiteral("&OK"), QStringLiteral("OKButton"));
    cancel = Button(QStringLiteral("&Cancel"), QStringLiteral("CancelButton"));
    // The widgets have no parent yet; they get one when the caller adds this row to the layout of
    // its dialog.
    auto* row = new QHBoxLayout;
    row->addWidget(help);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// Shared ending for exceptions caught in the PressOk methods: the exception's text, read as UTF-8,
// is shown and the dialog stays open.
void Report(const std::exception& error) { foundation::UserPromptLib::PromptInfo(QString::fromUtf8(error.what())); }

} // namespace

// ---------------------------------------------------------- normalisation

frmNormalization::frmNormalization(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNormalization"));
    setWindowTitle(QStringLiteral("Data Normalization"));
    SetFixedDialogLook(this);
    auto* layout = new QVBoxLayout(this);
    // The position of a caption is the type code passed to SetType and compared with
    // NormalizationType in Show; "0/1 Normalization", for instance, is 2. Captions may change
    // freely, their order may not.
    const char* captions[] = {"None", "Standardization", "0/1 Normalization", "Min/Max Normalization"};
    for (int i = 0; i < 4; ++i) {
        m_types[i] = new QRadioButton(QString::fromLatin1(captions[i]));
        m_types[i]->setObjectName(QStringLiteral("optNorm%1").arg(i));
        layout->addWidget(m_types[i]);
        // Show follows because the type also decides whether the range boxes can be edited.
        connect(m_types[i], &QRadioButton::clicked, this, [this, i] {
            m_presenter->SetType(i);
            Show();
        });
    }
    auto* range = new QHBoxLayout;
    m_min = new QLineEdit(QStringLiteral("0"));
    m_min->setObjectName(QStringLiteral("txtMin"));
    m_max = new QLineEdit(QStringLiteral("0"));
    m_max->setObjectName(QStringLiteral("txtMax"));
    for (QLineEdit* box : {m_min, m_max})
        box->setValidator(RealValidator(box));
    range->addSpacing(20);
    range->addWidget(new QLabel(QStringLiteral("Min:")));
    range->addWidget(m_min);
    range->addWidget(new QLabel(QStringLiteral("Max:")));
    range->addWidget(m_max);
    layout->addLayout(range);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(ButtonRow(m_help, ok, cancel));
    // No Show after typing: the text is already on the screen, and the presenter only needs to
    // learn it.
    connect(m_min, &QLineEdit::textEdited, this, [this](const QString& t) { m_presenter->SetMinText(t); });
    connect(m_max, &QLineEdit::textEdited, this, [this](const QString& t) { m_presenter->SetMaxText(t); });
    ConnectHelp(m_help, this, [this] { return m_presenter ? m_presenter->HelpContext() : QString(); });
    connect(ok, &QPushButton::clicked, this, &frmNormalization::PressOk);
    ConnectCancel(cancel, this);
}

frmNormalization::~frmNormalization() = default;

bool frmNormalization::Init(IRun* run)
{
    m_presenter = std::make_unique<NormalizationPresenter>(run);
    Show();
    return true;
}

// Needs no guard flag, unlike the class merging dialog's Show: the slots listen to clicked and
// textEdited, which Qt does not emit for setChecked and setText.
void frmNormalization::Show()
{
    for (int i = 0; i < 4; ++i)
        m_types[i]->setChecked(m_presenter->NormalizationType() == i);
    // Text that is already equal is left alone, since setText would move the cursor and drop the
    // selection.
    if (m_min->text() != m_presenter->MinText())
        m_min->setText(m_presenter->MinText());
    if (m_max->text() != m_presenter->MaxText())
        m_max->setText(m_presenter->MaxText());
    m_min->setEnabled(m_presenter->RangeEnabled());
    m_max->setEnabled(m_presenter->RangeEnabled());
}

// Three endings: an exception is reported, a refusal shows the presenter's message, and success
// closes the dialog. Only the last sets OKPressed.
void frmNormalization::PressOk()
{
    QString message;
    bool done = false;
    try {
        // Lives only inside the try block, so it is gone before any prompt opens, also when Ok
        // throws.
        foundation::Hourglass wait;
        done = m_presenter->Ok(message);
    } catch (const std::exception& error) {
        Report(error);
        return;
    }
    if (!done) {
        foundation::UserPromptLib::PromptInfo(message);
        return;
    }
    OKPressed = true;
    accept();
}

// ---------------------------------------------------------- change data set

frmChangeDataSet::frmChangeDataSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChangeDataSet"));
    setWindowTitle(QStringLiteral("Change Dataset"));
    SetFixedDialogLook(this);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Dataset:")), 0, 0);
    m_training = new QRadioButton(QStringLiteral("Training"));
    m_training->setObjectName(QStringLiteral("optDataSet1"));
    m_validation = new QRadioButton(QStringLiteral("Validation"));
    m_validation->setObjectName(QStringLiteral("optDataSet2"));
    m_original = new QRadioButton(QStringLiteral("Original"));
    m_original->setObjectName(QStringLiteral("optDataSet100"));
    grid->addWidget(m_training, 0, 1);
    grid->addWidget(m_validation, 1, 1);
    grid->addWidget(m_original, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Source:")), 3, 0);
    m_source = new QComboBox;
    m_source->setObjectName(QStringLiteral("cmbDataSourceType"));
    // The index in this list is the source code itself: it goes to SetSource and comes back from
    // DataSourceType. New entries belong at the end, or existing codes shift.
    m_source->addItems(
        {QStringLiteral("Text File"), QStringLiteral("Excel & Databases"), QStringLiteral("Morvane File")});
    grid->addWidget(m_source, 3, 1);
    layout->addLayout(grid);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(ButtonRow(m_help, ok, cancel));
    // Pairs each button with the presenter's code for it, so that one loop can connect all three.
    const std::pair<QRadioButton*, long> options[] = {{m_training, ChangeDataSetPresenter::Training},
                                                      {m_validation, ChangeDataSetPresenter::Validation},
                                                      {m_original, ChangeDataSetPresenter::Original}};
    // The code is copied into the lambda because the array is local to the constructor. The form
    // "code = code" is needed since older C++ standards do not allow a structured binding to be
    // captured directly.
    for (const auto& [button, code] : options)
        connect(button, &QRadioButton::clicked, this, [this, code = code] { m_presenter->SetDataSet(code); });
    // activated reports only a choice made by the user, so setting the index in Init does not call
    // SetSource.
    connect(m_source, &QComboBox::activated, this, [this](int index) { m_presenter->SetSource(index); });
    ConnectHelp(m_help, this, [this] { return m_presenter ? m_presenter->HelpContext() : QString(); });
    // There is nothing to carry out or refuse here: the presenter already holds both choices, and
    // the caller reads them after the dialog closes.
    connect(ok, &QPushButton::clicked, this, [this] {
        OKPressed = true;
        accept();
    });
    ConnectCancel(cancel, this);
}

frmChangeDataSet::~frmChangeDataSet() = default;

// Fills the controls once. There is no Show in this dialog, because no choice changes the state of
// another control.
bool frmChangeDataSet::Init(IRun* run)
{
    m_presenter = std::make_unique<ChangeDataSetPresenter>(run);
    setWindowTitle(m_presenter->Caption());
    m_training->setText(m_presenter->TrainingCaption());
    // A time series offers a single data set, so the other two buttons are switched off and the
    // first one takes its caption from the presenter.
    m_validation->setEnabled(!m_presenter->TimeSeries());
    m_original->setEnabled(!m_presenter->TimeSeries());
    m_training->setChecked(m_presenter->WhatDataSet() == ChangeDataSetPresenter::Training);
    m_validation->setChecked(m_presenter->WhatDataSet() == ChangeDataSetPresenter::Validation);
    m_original->setChecked(m_presenter->WhatDataSet() == ChangeDataSetPresenter::Original);
    m_source->setCurrentIndex(static_cast<int>(m_presenter->DataSourceType()));
    return true;
}

// ---------------------------------------------------------- class merging

frmClassMerging::frmClassMerging(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClassMerging"));
    setWindowTitle(QStringLiteral("Class Merging & Discretization"));
    SetFixedDialogLook(this);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* figures = new QGridLayout;
    m_records = FigureLabel(QStringLiteral("lblRecords"));
    m_variables = FigureLabel(QStringLiteral("lblVariables"));
    m_classes = FigureLabel(QStringLiteral("lblClasses"));
    figures->addWidget(new QLabel(QStringLiteral("Records:")), 0, 0);
    figures->addWidget(m_records, 0, 1);
    figures->addWidget(new QLabel(QStringLiteral("Variables:")), 1, 0);
    figures->addWidget(m_variables, 1, 1);
    figures->addWidget(new QLabel(QStringLiteral("Classes:")), 2, 0);
    figures->addWidget(m_classes, 2, 1);
    left->addLayout(figures);

    auto* options = new QGridLayout;
    m_merging = new QRadioButton(QStringLiteral("Merging"));
    m_merging->setObjectName(QStringLiteral("optType0"));
    m_classLabel = new QLabel(QStringLiteral("Singled Out Class:"));
    m_classLabel->setObjectName(QStringLiteral("lblPosClassLabel"));
    m_class = new QComboBox;
    m_class->setObjectName(QStringLiteral("cmbPositiveClass"));
    m_countsLabel = new QLabel(QStringLiteral("Counts:"));
    m_countsLabel->setObjectName(QStringLiteral("lblPosClassCountLabel"));
    m_counts = FigureLabel(QStringLiteral("lblPositiveClassCounts"));
    m_discretization = new QRadioButton(QStringLiteral("Binary Discretization"));
    m_discretization->setObjectName(QStringLiteral("optType1"));
    m_thresholdLabel = new QLabel(QStringLiteral("Threshold:"));
    m_thresholdLabel->setObjectName(QStringLiteral("lblthreshold"));
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("cmbThresholdType"));
    // The list keeps the order of ThresholdKinds, and the slot below passes the index, not the
    // code stored with the item. SelectThresholdKind and ThresholdKindIndex therefore both count
    // positions in that order.
    for (const auto& [text, code] : ClassMergingPresenter::ThresholdKinds())
        m_kind->addItem(text, QVariant::fromValue(code));
    m_threshold = new QLineEdit(QStringLiteral("0"));
    m_threshold->setObjectName(QStringLiteral("txtThreshold"));
    options->addWidget(m_merging, 0, 0, 1, 3);
    options->addWidget(m_classLabel, 1, 0);
    options->addWidget(m_class, 1, 1, 1, 2);
    options->addWidget(m_countsLabel, 2, 0);
    options->addWidget(m_counts, 2, 1, 1, 2);
    options->addWidget(m_discretization, 3, 0, 1, 3);
    options->addWidget(m_thresholdLabel, 4, 0);
    options->addWidget(m_kind, 4, 1);
    options->addWidget(m_threshold, 4, 2);
    left->addLayout(options);
    left->addStretch(1);
    m_default = Button(QStringLiteral("&Default"), QStringLiteral("cmdDefault"));
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    auto* buttons = ButtonRow(m_help, ok, cancel);
    // Puts Default before Help, so the row reads Default, Help, a gap, OK, Cancel.
    buttons->insertWidget(0, m_default);
    left->addLayout(buttons);
    layout->addLayout(left, 1);

    m_statistics = new QTreeWidget;
    m_statistics->setObjectName(QStringLiteral("pgStats"));
    m_statistics->setColumnCount(2);
    m_statistics->setHeaderHidden(true);
    m_statistics->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_statistics->setContextMenuPolicy(Qt::CustomContextMenu);
    m_statistics->setMinimumWidth(240);
    layout->addWidget(m_statistics);

    // For a scrolling widget the position is given in viewport coordinates, hence the mapping
    // through the viewport. A menu closed without a choice returns null, which differs from copy,
    // so nothing is copied.
    connect(m_statistics, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* copy = menu.addAction(QStringLiteral("Copy Statistics"));
        copy->setObjectName(QStringLiteral("mnuCopyStats"));
        if (menu.exec(m_statistics->viewport()->mapToGlobal(at)) == copy)
            CopyStatistics();
    });
    // Choosing a mode swaps which half of the options can be edited, so Show has to follow.
    connect(m_merging, &QRadioButton::clicked, this, [this] {
        if (m_loading)
            return;
        m_presenter->SetMerging(true);
        Show();
    });
    connect(m_discretization, &QRadioButton::clicked, this, [this] {
        if (m_loading)
            return;
        m_presenter->SetMerging(false);
        Show();
    });
    // No check of m_loading is needed here or for the threshold kind: activated is not emitted
    // when Show sets the index.
    connect(m_class, &QComboBox::activated, this, [this](int index) {
        m_presenter->SelectClass(index);
        Show();
    });
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        m_presenter->SelectThresholdKind(index);
        Show();
    });
    // Show runs while the user is typing; it rewrites the box only if the presenter's text differs
    // from the typed one.
    connect(m_threshold, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_loading)
            return;
        m_presenter->TypeThreshold(text);
        Show();
    });
    connect(m_default, &QPushButton::clicked, this, [this] {
        m_presenter->Default();
        Show();
    });
    ConnectHelp(m_help, this, [this] { return m_presenter ? m_presenter->HelpContext() : QString(); });
    connect(ok, &QPushButton::clicked, this, &frmClassMerging::PressOk);
    ConnectCancel(cancel, this);
}

frmClassMerging::~frmClassMerging() = default;

// Answers false when the presenter cannot work on this run; the caller must not show the dialog
// then, as its controls were never filled.
bool frmClassMerging::Init(IRun* run)
{
    m_presenter = std::make_unique<ClassMergingPresenter>(run);
    // The statistics of a numeric response are worked out off the window's
    // thread, behind a wait form that shows only when they take a while; its
    // Cancel leaves the dialog unopened.
    m_presenter->SetRunner([this](const ClassMergingPresenter::Work& work) {
        // Required by the call but not looked at afterwards: the outcome reaches the presenter
        // through the returned result.
        bool cancelled = false;
        // The wait form hangs on the parent widget, because this dialog itself is not on the
        // screen yet.
        return foundation::WaitHelpers::RunBehindLateWait(windowTitle(), tr("Working out the response's statistics..."),
                                                          parentWidget(), work, cancelled);
    });
    QString message;
    const bool ready = m_presenter->Init(message);
    // The runner serves the opening only; PressOk installs its own, tied to this dialog instead of
    // the parent.
    m_presenter->SetRunner({});
    if (!ready) {
        // An empty message means there is nothing to tell, and the opening ends quietly.
        if (!message.isEmpty())
            foundation::UserPromptLib::PromptInfo(message);
        return false;
    }
    m_loading = true;
    m_class->addItems(m_presenter->ClassList());
    m_statistics->clear();
    // Items built with a parent insert themselves and belong to it, so none of the pointers has to
    // be kept. The captions sit in column 0 and the values in column 1, all under one heading.
    auto* category = new QTreeWidgetItem(m_statistics, {m_presenter->StatisticsCaption()});
    for (const auto& [caption, value] : m_presenter->Statistics())
        new QTreeWidgetItem(category, {caption, value});
    category->setExpanded(true);
    // Works although the header is hidden: it still governs the column widths, and the first
    // column grows to its longest caption.
    m_statistics->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_loading = false;
    Show();
    return true;
}

// Copies the presenter's state into the controls with m_loading raised, so that slots which check
// the flag ignore anything caused by these writes.
void frmClassMerging::Show()
{
    const ClassMergingPresenter& p = *m_presenter;
    m_loading = true;
    m_records->setText(QString::number(p.Records()));
    m_variables->setText(QString::number(p.Variables()));
    m_classes->setText(QString::number(p.ClassCount()));
    m_merging->setEnabled(p.MergingEnabled());
    m_discretization->setEnabled(p.DiscretizationEnabled());
    // Both buttons follow the one Merging value, so they can never show the same state.
    m_merging->setChecked(p.Merging());
    m_discretization->setChecked(!p.Merging());
    // The class choice and its counts belong to merging, the threshold to discretization; each
    // side is greyed while the other is in force.
    for (QWidget* w : {static_cast<QWidget*>(m_class), static_cast<QWidget*>(m_classLabel),
                       static_cast<QWidget*>(m_countsLabel), static_cast<QWidget*>(m_counts)})
        w->setEnabled(p.Merging());
    m_kind->setEnabled(!p.Merging());
    m_thresholdLabel->setEnabled(!p.Merging());
    // Has a condition of its own, since the presenter may fix the threshold's value even while
    // discretization is chosen.
    m_threshold->setEnabled(p.ThresholdEditable());
    m_class->setCurrentIndex(p.SelectedClass());
    m_counts->setText(p.SingledOutCounts());
    m_kind->setCurrentIndex(p.ThresholdKindIndex());
    if (m_threshold->text() != p.ThresholdText())
        m_threshold->setText(p.ThresholdText());
    m_loading = false;
}

// The text comes from the presenter, not from the tree, so collapsing or selecting items does not
// affect what is copied.
void frmClassMerging::CopyStatistics() { foundation::ClipBoardHelpers::CopyText(m_presenter->StatisticsText()); }

// Applies the change to the data and closes on success. After a refusal, an error or a cancel the
// choices stay in the dialog and can be tried again.
void frmClassMerging::PressOk()
{
    QString message;
    bool done = false;
    // The rewriting of the data runs off the window's thread behind the wait
    // form, whose Cancel rolls it back.
    bool cancelled = false;
    // The lambda writes to the local variable cancelled, so it must be taken away from the
    // presenter on every way out of this method, including the one through the catch block.
    m_presenter->SetRunner([&](const ClassMergingPresenter::Work& work) {
        return foundation::WaitHelpers::RunBehindWait(windowTitle(), QString(), this, work, cancelled);
    });
    // Meanwhile the dialog's buttons rest.
    QList<std::pair<QPushButton*, bool>> buttons;
    // The states are noted before anything is disabled; taken later, they would all read false and
    // no button would come back.
    for (QPushButton* button : findChildren<QPushButton*>())
        buttons.append({button, button->isEnabled()});
    const auto enableButtons = [&](bool enable) {
        // A button that was already disabled stays so: for it "enable && was" gives false in both
        // calls, while one that was enabled goes off and on again.
        for (const auto& [button, was] : buttons)
            button->setEnabled(enable && was);
    };
    enableButtons(false);
    try {
        done = m_presenter->Ok(message);
    } catch (const std::exception& error) {
        // The same clean-up as on the normal path, done before the prompt so that the buttons are
        // usable again once it closes.
        m_presenter->SetRunner({});
        enableButtons(true);
        Report(error);
        return;
    }
    m_presenter->SetRunner({});
    enableButtons(true);
    // A cancel that came too late to stop the work leaves done true and is ignored; otherwise this
    // text replaces whatever message Ok left.
    if (cancelled && !done)
        message = tr("The change of the classes was cancelled; nothing was changed.");
    if (!done) {
        if (!message.isEmpty())
            foundation::UserPromptLib::PromptInfo(message);
        return;
    }
    OKPressed = true;
    accept();
}

} // namespace dataprep
