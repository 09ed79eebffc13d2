/*
 * Builds the dialog that splits a data set into a training and a validation part and runs the
 * split when OK is pressed. Each user action goes to the PartitionPresenter made by Init, and Show
 * then copies the presenter's state back into the controls, so the presenter holds the truth and
 * the widgets only mirror it. The flag m_updating is up while Show writes, which keeps the
 * controls' own signals from reaching the presenter as user input. PressOk lends the presenter a
 * runner and a reader for the length of one Ok call, both sharing a single wait form. The dialog
 * closes only when that call succeeds.
 */
#include "library/dataprep/frmPartitionDataSets.h"

#include "library/dataprep/DialogCommon.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/datalib/DataLib.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace dataprep {

// Only lays out and connects the controls. Most slots below use m_presenter without a check, so
// Init has to run before the user can reach the dialog.
frmPartitionDataSets::frmPartitionDataSets(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPartitionDataSets"));
    setWindowTitle(QStringLiteral("Dataset Partitioning"));
    SetFixedDialogLook(this);
    auto* layout = new QVBoxLayout(this);

    auto* figures = new QGridLayout;
    m_records = FigureLabel(QStringLiteral("lblRecords"));
    m_variables = FigureLabel(QStringLiteral("lblVariables"));
    m_negativeLabel = new QLabel(QStringLiteral("Negative Records:"));
    m_negativeLabel->setObjectName(QStringLiteral("lblNegativeRecordsLabel"));
    m_negative = FigureLabel(QStringLiteral("lblNegativeRecords"));
    m_positiveLabel = new QLabel(QStringLiteral("Positive Records:"));
    m_positiveLabel->setObjectName(QStringLiteral("lblPositiveRecordsLabel"));
    m_positive = FigureLabel(QStringLiteral("lblPositiveRecords"));
    figures->addWidget(new QLabel(QStringLiteral("Records:")), 0, 0);
    figures->addWidget(m_records, 0, 1);
    figures->addWidget(new QLabel(QStringLiteral("Variables:")), 1, 0);
    figures->addWidget(m_variables, 1, 1);
    figures->addWidget(m_negativeLabel, 0, 2);
    figures->addWidget(m_negative, 0, 3);
    figures->addWidget(m_positiveLabel, 1, 2);
    figures->addWidget(m_positive, 1, 3);
    layout->addLayout(figures);

    auto* methods = new QGroupBox(QStringLiteral("Method"));
    auto* methodRow = new QHBoxLayout(methods);
    // The position of a caption is the method code: it goes to SetMethod on a click and is
    // compared with MethodCode in Show. "Random Shuffle", for instance, is code 1 and the button
    // optPartitionType1. A new order here would change what each button selects.
    const char* captions[] = {"Partitions", "Random Shuffle", "Odds/Evens"};
    for (int i = 0; i < 3; ++i) {
        m_methods[i] = new QRadioButton(QString::fromLatin1(captions[i]));
        m_methods[i]->setObjectName(QStringLiteral("optPartitionType%1").arg(i));
        methodRow->addWidget(m_methods[i]);
        connect(m_methods[i], &QRadioButton::clicked, this, [this, i] {
            if (m_updating)
                return;
            m_presenter->SetMethod(i);
            Show();
        });
    }
    layout->addWidget(methods);

    auto* sizes = new QGridLayout;
    auto* trainingLabel = new QLabel(QStringLiteral("Training"));
    trainingLabel->setObjectName(QStringLiteral("lblTrainingSet"));
    auto* validationLabel = new QLabel(QStringLiteral("Validation/Test"));
    validationLabel->setObjectName(QStringLiteral("lblValidation"));
    m_training = new QLineEdit(QStringLiteral("0"));
    m_training->setObjectName(QStringLiteral("txtDataSet1"));
    m_validation = new QLineEdit(QStringLiteral("0"));
    m_validation->setObjectName(QStringLiteral("txtDataSet2"));
    for (QLineEdit* box : {m_training, m_validation}) {
        box->setMaximumWidth(90);
        box->setValidator(PositiveRealValidator(box));
        // The filter sees the box's key presses before the box does; eventFilter uses this to keep
        // Enter away from the dialog.
        box->installEventFilter(this);
    }
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("slPartition"));
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_trainingAlternate = FigureLabel(QStringLiteral("lblTrainAlternate"));
    m_validationAlternate = FigureLabel(QStringLiteral("lblValAlternate"));
    m_trainingAlternate->setAlignment(Qt::AlignCenter);
    m_validationAlternate->setAlignment(Qt::AlignCenter);
    sizes->addWidget(trainingLabel, 0, 0, Qt::AlignCenter);
    sizes->addWidget(validationLabel, 0, 2, Qt::AlignCenter);
    sizes->addWidget(m_training, 1, 0);
    sizes->addWidget(m_slider, 1, 1);
    sizes->addWidget(m_validation, 1, 2);
    sizes->addWidget(m_trainingAlternate, 2, 0);
    sizes->addWidget(m_validationAlternate, 2, 2);
    sizes->setColumnStretch(1, 1);
    layout->addLayout(sizes);

    m_percentages = new QCheckBox(QStringLiteral("In Percentages"));
    m_percentages->setObjectName(QStringLiteral("chkPercentage"));
    layout->addWidget(m_percentages);

    m_default = new QPushButton(QStringLiteral("&Default"));
    m_default->setObjectName(QStringLiteral("cmdDefault"));
    m_original = new QPushButton(QStringLiteral("Origi&nal"));
    m_original->setObjectName(QStringLiteral("cmdOriginal"));
    m_help = new foundation::HelpControl;
    m_help->setObjectName(QStringLiteral("HelpControl"));
    m_ok = new QPushButton(QStringLiteral("&OK"));
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"));
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_default);
    buttons->addWidget(m_original);
    buttons->addStretch(1);
    buttons->addWidget(m_help);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // valueChanged also fires when code moves the slider, as Show does, so without the flag the
    // presenter would receive its own value back as a user's choice.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_updating)
            return;
        m_presenter->SetSliderValue(value);
        Show();
    });
    connect(m_percentages, &QCheckBox::clicked, this, [this](bool on) {
        if (m_updating)
            return;
        m_presenter->SetPercentages(on);
        Show();
    });
    // The presenter knows the boxes by number: 1 is training, 2 is validation. After each edit
    // Show brings the other controls in line with the new size.
    for (int box : {1, 2}) {
        QLineEdit* edit = box == 1 ? m_training : m_validation;
        connect(edit, &QLineEdit::textEdited, this, [this, box](const QString& text) {
            if (m_updating)
                return;
            m_presenter->TypeText(box, text);
            Show();
        });
    }
    // Reached through eventFilter, which emits this signal itself. Only the training box has an
    // action on Enter.
    connect(m_training, &QLineEdit::returnPressed, this, [this] {
        m_presenter->EnterTraining();
        Show();
    });
    connect(m_default, &QPushButton::clicked, this, [this] {
        m_presenter->Default();
        Show();
    });
    connect(m_original, &QPushButton::clicked, this, [this] {
        m_presenter->Original();
        Show();
    });
    // The help text is asked for at the moment of the press, so it follows the presenter's current
    // state; before Init the context is empty.
    ConnectHelp(m_help, this, [this] { return m_presenter ? m_presenter->HelpContext() : QString(); });
    connect(m_ok, &QPushButton::clicked, this, &frmPartitionDataSets::PressOk);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        OKPressed = false;
        reject();
    });
    // With autoDefault on, Qt could make OK the button that Enter presses, and the split would
    // start from a stray key.
    m_ok->setDefault(false);
    m_ok->setAutoDefault(false);
}

frmPartitionDataSets::~frmPartitionDataSets() = default;

// Replaces any earlier presenter and fills the controls from the new one. The answer is true in
// every case that returns.
bool frmPartitionDataSets::Init(IRun* run)
{
    m_presenter = std::make_unique<PartitionPresenter>(run);
    Show();
    return true;
}

bool frmPartitionDataSets::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a size box confirms the box, never the dialog.
    if (event->type() == QEvent::KeyPress && (watched == m_training || watched == m_validation)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Swallowing the key also keeps QLineEdit from emitting returnPressed, so it is
            // emitted here by hand, exactly once and without the box's validator having a say. In
            // the validation box Enter does nothing.
            if (watched == m_training)
                emit m_training->returnPressed();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Copies the whole presenter state into the controls. It runs after every change, so each write
// below must be harmless when nothing has changed.
void frmPartitionDataSets::Show()
{
    if (!m_presenter)
        return;
    const PartitionPresenter& p = *m_presenter;
    m_updating = true;
    m_records->setText(QString::number(p.Records()));
    m_variables->setText(QString::number(p.Variables()));
    for (QWidget* w : {static_cast<QWidget*>(m_negativeLabel), static_cast<QWidget*>(m_negative),
                       static_cast<QWidget*>(m_positiveLabel), static_cast<QWidget*>(m_positive)})
        w->setVisible(p.ShowsClasses());
    m_negative->setText(p.NegativeText());
    m_positive->setText(p.PositiveText());
    // The buttons exclude one another, and Qt ignores unchecking the one that is checked. Going
    // from method 0 to 2, the false for button 0 has no effect; the true for button 2 then
    // releases button 0.
    for (int i = 0; i < 3; ++i)
        m_methods[i]->setChecked(p.MethodCode() == i);
    // The maximum goes first because the slider cuts its value to the range; a larger value set
    // before it would be lost. Any change signal caused by that cut is ignored through m_updating.
    m_slider->setMaximum(static_cast<int>(p.SliderMax()));
    // A tenth of the range, but at least 1: a maximum of 100 gives steps of 10, while a maximum of
    // 5 would give 0 and is raised to 1.
    m_slider->setTickInterval(std::max(1, static_cast<int>(p.SliderMax() / 10)));
    m_slider->setPageStep(std::max(1, static_cast<int>(p.SliderMax() / 10)));
    m_slider->setValue(static_cast<int>(p.SliderValue()));
    // Written only on a difference, because setText moves the cursor to the end, which would
    // disturb somebody typing in the middle of the number.
    if (m_training->text() != p.TrainingText())
        m_training->setText(p.TrainingText());
    if (m_validation->text() != p.ValidationText())
        m_validation->setText(p.ValidationText());
    m_trainingAlternate->setText(p.TrainingAlternate());
    m_validationAlternate->setText(p.ValidationAlternate());
    m_percentages->setChecked(p.Percentages());
    m_slider->setEnabled(p.SizeEnabled());
    m_training->setEnabled(p.SizeEnabled());
    m_validation->setEnabled(p.SizeEnabled());
    m_default->setEnabled(p.DefaultEnabled());
    m_updating = false;
}

// Switches by widget class through all nested children and remembers no earlier state. After
// enabling, Show has to follow to disable again what the presenter does not allow.
void frmPartitionDataSets::SetControlsEnabled(bool enabled)
{
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QSlider*>(w)
            || qobject_cast<QCheckBox*>(w))
            w->setEnabled(enabled);
    // Lets the greyed look be painted before the work begins.
    QApplication::processEvents();
}

// Runs the split through the presenter and closes the dialog on success. On refusal, error or
// cancel the dialog stays open and a message, if there is one, is shown after the wait form is
// gone.
void frmPartitionDataSets::PressOk()
{
    if (!m_presenter)
        return;
    QString message;
    bool done = false;
    {
        SetControlsEnabled(false);
        // The split runs off the window's thread behind the wait form, whose
        // Cancel rolls it back; the data sets are then read again behind the
        // same form, its bar following the reading.
        bool cancelled = false;
        foundation::frmWait* wait = nullptr;
        bool waiting = false;
        // May be called repeatedly: only the first call after the form was shown acts. The stop
        // flag is read before the form is hidden, and a cancel once noted is kept.
        const auto hideWait = [&] {
            if (!waiting)
                return;
            cancelled = cancelled || (wait && wait->StopSel());
            foundation::WaitHelpers::HideWait(wait);
            waiting = false;
        };
        // After a successful split the form is deliberately left up, because the reader continues
        // behind it.
        m_presenter->SetRunner([&](const PartitionPresenter::Work& work) {
            foundation::WaitHelpers::ShowWait(wait, 0, 100, tr("Partitioning"), QString(), this);
            waiting = true;
            const long result = foundation::WaitHelpers::RunOffWindow(wait, work);
            // Refused or stopped: nothing follows the split.
            if (result != datalib::kSuccess)
                hideWait();
            return result;
        });
        m_presenter->SetReader([&](IRun* run) {
            // Without a form from the runner there is nothing to continue behind, so the reading
            // takes the other route.
            if (!waiting) {
                foundation::WaitHelpers::ReloadDataSetsOffWindow(run);
                return;
            }
            // The split is committed: a Cancel clicked meanwhile came too
            // late, and hides the form while the reading goes on.
            foundation::WaitHelpers::ReloadDataSetsBehind(wait, run);
            hideWait();
        });
        try {
            done = m_presenter->Ok(message);
        } catch (const std::exception& error) {
            // done is still false here, so the error text ends up in the prompt at the end.
            message = QString::fromUtf8(error.what());
        }
        // Catches the paths on which neither lambda hid the form, such as an exception thrown in
        // the middle of the work.
        hideWait();
        // Both lambdas refer to local variables of this call, while the presenter lives on; they
        // must be gone before those variables are.
        m_presenter->SetRunner({});
        m_presenter->SetReader({});
        // A cancel counts only if the split did not go through. With done true the late click is
        // ignored and the dialog closes as a success.
        if (cancelled && !done)
            message = tr("The partition was cancelled; nothing was changed.");
        SetControlsEnabled(true);
    }
    // Needed after the blanket enabling above: it puts back the enabled states that follow from
    // the chosen method.
    Show();
    if (done) {
        OKPressed = true;
        accept();
        return;
    }
    if (!message.isEmpty())
        foundation::UserPromptLib::PromptInfo(message);
}

} // namespace dataprep
