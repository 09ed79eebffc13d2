/*
 * Shows and changes the current model of a run through a number box, an up-down and a read-out.
 * Typed text is corrected by ValidateNumberBox as it changes, but the model switches only in
 * ApplyNumber, reached by Enter, the arrows, Refresh, GotoNext and GotoPrevious. Init and the
 * other Goto methods load the boxes from the run's history instead, with m_loading keeping the
 * boxes' own signals from acting. m_busy stops ApplyNumber from being entered again while
 * listeners handle ModelChanged.
 */
#include "library/charts/ModelSelector.h"

#include <algorithm>

#include "interfaces/IErrorHandler.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IRun.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/NumericValidationHelpers.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StaleStats.h"
#include "library/foundation/StateHelper.h"
#include "platform/automation/NumberText.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>
#include <exception>

namespace chartsui {

namespace {

using automation::NumberText;
using foundation::LibraryServices;
using foundation::RunHelper;

// Design positions in pixels (twips / 15).
const QRect kLabelRect(2, 2, 39, 16);
const QRect kNumberRect(42, 0, 38, 20);
const QRect kUpDownRect(80, 0, 17, 21);
// The left edge of the read-out, 102, is also the control's minimum width before the label's shift
// is added.
const QRect kReadOutRect(102, 0, 57, 20);
constexpr int kDesignWidth = 161;
constexpr int kDesignHeight = 22;
constexpr int kDefaultDigits = 6;
const QString kNoModel = QStringLiteral("--");

// The box's text as a whole number in the user's locale, rounded.
bool WholeNumber(const QString& text, long long& value)
{
    double number = 0;
    if (!NumberText::ParseUser(text.trimmed(), number) || !std::isfinite(number))
        return false;
    // Ties go to the even number, so a typed 2.5 means model 2 and 3.5 means model 4.
    value = NumberText::RoundHalfEvenToInteger(number);
    return true;
}

// Reports a failure of an event handler; nothing crosses the event loop.
void ReportFailure(const std::exception& error, const char* source)
{
    // Without a registered handler the failure is dropped here.
    if (IErrorHandler* handler = LibraryServices::ErrorHandler()) {
        bool keep = false;
        handler->HandleError(error, QString::fromLatin1(source), 0, keep);
    }
}

} // namespace

ModelSelector::ModelSelector(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(QStringLiteral("Model*:"), this))
    , m_number(new QLineEdit(QStringLiteral("1"), this))
    , m_upDown(new QSpinBox(this))
    , m_readOut(new QLineEdit(this))
{
    m_label->setObjectName(QStringLiteral("Label"));
    m_number->setObjectName(QStringLiteral("txCurrentModel"));
    m_upDown->setObjectName(QStringLiteral("updCurrentModel"));
    m_readOut->setObjectName(QStringLiteral("txtRsquare"));
    // The label takes the room its text needs in the font in use; the boxes
    // follow it, so the number box never covers the label.
    const int labelWidth = std::max(kLabelRect.width(), m_label->sizeHint().width());
    // The extra width moves every box by the same amount. A label that needs 50 pixels instead of
    // 39 gives a shift of 11 and puts the number box at 53 instead of 42.
    m_shift = labelWidth - kLabelRect.width();
    m_label->setGeometry(kLabelRect.adjusted(0, 0, m_shift, 0));
    m_number->setGeometry(kNumberRect.translated(m_shift, 0));
    m_upDown->setGeometry(kUpDownRect.translated(m_shift, 0));
    m_readOut->setGeometry(kReadOutRect.translated(m_shift, 0));
    m_readOut->setReadOnly(true);
    m_label->setAutoFillBackground(false);

    // Only the arrows of the up-down show; the number box shows its value.
    m_upDown->setRange(1, 1);
    m_upDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // Clicking an arrow leaves the keyboard focus where it was, for instance in the number box.
    m_upDown->setFocusPolicy(Qt::NoFocus);
    m_upDown->setStyleSheet(QStringLiteral("QSpinBox { color: transparent; }"));

    // Connected after the first text and range are set, so building the control runs neither
    // handler.
    connect(m_number, &QLineEdit::textChanged, this, &ModelSelector::ValidateNumberBox);
    connect(m_upDown, &QSpinBox::valueChanged, this, &ModelSelector::OnUpDownChanged);
    // The filter sees the number box's key presses before the box does, which lets eventFilter
    // swallow them.
    m_number->installEventFilter(this);
    resize(kDesignWidth + m_shift, kDesignHeight);
}

ModelSelector::~ModelSelector() = default;

QColor ModelSelector::BackColor() const { return palette().color(QPalette::Window); }

void ModelSelector::SetBackColor(const QColor& colour)
{
    // The label is filled as well and carries its own palette entry, so both areas show the same
    // colour.
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_label)}) {
        QPalette p = widget->palette();
        p.setColor(QPalette::Window, colour);
        widget->setPalette(p);
        widget->setAutoFillBackground(true);
    }
}

bool ModelSelector::Enabled() const { return isEnabled(); }

void ModelSelector::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    m_label->setEnabled(enabled);
    m_readOut->setEnabled(enabled);
    m_upDown->setEnabled(enabled);
    m_number->setEnabled(enabled);
}

void ModelSelector::Init(std::shared_ptr<IRun> run)
{
    m_run = std::move(run);
    // Filling the boxes below emits textChanged and valueChanged. With the flag set both handlers
    // return at once; otherwise showing a model could itself switch the run to another one.
    m_loading = true;
    // Clears the flag on every way out, also when a call to the history throws; a flag left set
    // would make the control ignore all later input.
    struct LoadingDone {
        bool& Flag;
        ~LoadingDone() { Flag = false; }
    } done{m_loading};

    // 0 digits means not set yet, so a count chosen before Init is kept.
    if (m_digits == 0)
        m_digits = kDefaultDigits;
    if (m_run && m_run->HasModels()) {
        IModelHistory* models = m_run->Models();
        const long current = models->CurrentIndex();
        const long count = models->Count();
        m_number->setText(QString::number(current));
        // The maximum goes first, because a spin box clamps its value to its range: with the
        // initial range 1 to 1, model 7 would be shown as 1. It stays at least 1 so that the range
        // is valid for an empty count.
        m_upDown->setMaximum(int(std::max(1L, count)));
        m_upDown->setValue(int(current));
        m_label->setToolTip(QStringLiteral("Total models: ") + QString::number(count));
        UpdateReadOut();
    } else {
        SetReadOut(kNoModel, QString());
        m_number->setText(kNoModel);
        SetEnabled(false);
    }
}

void ModelSelector::GotoModel(long modelId)
{
    // Needs a run bound by an earlier Init, as the pointer is used without a test.
    m_run->Models()->GotoModelId(modelId);
    // Init takes its own copy of the pointer, so passing the member that it then overwrites is
    // fine. The reload also updates the count and the read-out.
    Init(m_run);
}

void ModelSelector::GotoModelByIndex(long position)
{
    m_run->Models()->GotoIndex(position);
    Init(m_run);
}

void ModelSelector::GotoCurrent() { Init(m_run); }

void ModelSelector::GotoNext()
{
    if (m_upDown->value() >= m_upDown->maximum())
        return;
    {
        // Blocked so that OnUpDownChanged does not apply the step first and catch its errors; from
        // the direct call below they reach the caller.
        const QSignalBlocker blocker(m_upDown);
        m_upDown->setValue(m_upDown->value() + 1);
    }
    m_number->setText(QString::number(m_upDown->value()));
    ApplyNumber();
}

void ModelSelector::GotoPrevious()
{
    // Model numbers start at 1, so there is nothing before it.
    if (m_upDown->value() <= 1)
        return;
    {
        const QSignalBlocker blocker(m_upDown);
        m_upDown->setValue(m_upDown->value() - 1);
    }
    m_number->setText(QString::number(m_upDown->value()));
    ApplyNumber();
}

void ModelSelector::Refresh()
{
    long long value = 0;
    if (WholeNumber(m_number->text(), value))
        ApplyNumber();
}

long ModelSelector::ModelCount() const
{
    if (!m_run || !m_run->Models())
        return 0;
    return m_run->Models()->Count();
}

void ModelSelector::ValidateNumberBox()
{
    if (m_loading || m_number->text() == kNoModel || !m_run)
        return;
    long long value = 0;
    QString corrected;
    // Corrects only the text. With 12 models, 15 becomes 12, while 0 and text that is no number
    // become 1. A fraction that rounds into the range is left as typed and rounded when it is
    // applied.
    if (WholeNumber(m_number->text(), value) && value > 0) {
        const long count = ModelCount();
        if (value > count)
            corrected = QString::number(count);
    } else {
        corrected = QStringLiteral("1");
    }
    // Setting the text validates it once more, and it is then accepted.
    if (!corrected.isEmpty() && corrected != m_number->text())
        m_number->setText(corrected);
}

void ModelSelector::OnUpDownChanged(int value)
{
    if (m_loading)
        return;
    // ApplyNumber reads the number box and not the spin box, so the text has to be set before it
    // runs.
    m_number->setText(QString::number(value));
    try {
        ApplyNumber();
    } catch (const std::exception& error) {
        ReportFailure(error, "ModelSelector_updCurrentModel_Change");
    }
}

void ModelSelector::ApplyNumber()
{
    // A listener of ModelChanged that calls Refresh comes back here with m_busy set and gets no
    // second change.
    if (m_loading || m_busy || !m_run)
        return;
    IModelHistory* models = m_run->Models();
    if (!models || !models->HasCurrentModel())
        return;
    long long value = 0;
    // Applying the model that is already current does nothing, so pressing Enter twice raises
    // ModelChanged once at most.
    if (!WholeNumber(m_number->text(), value) || value == models->CurrentIndex())
        return;

    m_busy = true;
    // Keeps the user from typing or stepping while the change is under way, should a listener let
    // events run.
    m_upDown->setEnabled(false);
    m_number->setEnabled(false);
    // The control is usable again whatever happens below.
    struct Restore {
        ModelSelector& Self;
        ~Restore()
        {
            Self.m_upDown->setEnabled(true);
            Self.m_number->setEnabled(true);
            Self.m_busy = false;
        }
    } restore{*this};

    // The history changes before the signal, so listeners already read the new model. If this
    // throws, no signal is raised and Restore still runs.
    models->SetCurrentIndex(long(value));
    {
        // The spin box only follows the typed number here; its signal would lead back into
        // OnUpDownChanged.
        const QSignalBlocker blocker(m_upDown);
        m_upDown->setValue(int(value));
    }
    emit ModelChanged();
    // Comes after the listeners, so the figure reflects the state they leave behind.
    UpdateReadOut();
    // Command states are the application's: without a state manager there is
    // no application to update.
    if (LibraryServices::StateManager())
        foundation::StateHelper::UpdateRunStates(m_run.get());
    foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
}

void ModelSelector::UpdateReadOut()
{
    if (!m_run || !m_run->Models())
        return;
    const std::shared_ptr<IModel> model = m_run->Models()->CurrentModel();
    if (!model)
        return;
    // Tested before any figure is read, so an outdated statistic is shown as stale and never as a
    // number.
    if (foundation::StaleStats::IsStale(m_run.get(), *model, foundation::StaleStats::kTraining)) {
        SetReadOut(QStringLiteral(" ") + foundation::StaleStats::Text(), foundation::StaleStats::ToolTip());
        return;
    }
    const double r = model->TrainingRSquare();
    // The mark for a missing value is looked for in the R-square for every kind of run, also where
    // the accuracy would be shown.
    if (r == RunHelper::StatMissingNoValue) {
        SetReadOut(QStringLiteral(" --"), QStringLiteral("Calculation errors."));
        return;
    }
    if (RunHelper::IsRegressionLike(m_run.get())) {
        if (r == RunHelper::StatUndefinedMinusOne) {
            SetReadOut(QStringLiteral(" --"), QStringLiteral("UNDEFINED"));
            return;
        }
        const QString text = RunHelper::FormatStat(r);
        double shown = 0;
        // Parsing only tests whether the formatted statistic is a number; the parsed value is not
        // used. The figure is rounded from r itself: with 6 digits, 0.123456789 shows as 0.123457.
        // Text that is no number is shown as it is.
        if (NumberText::ParseUser(text, shown)) {
            SetReadOut(NumberText::FormatUser(NumberText::RoundHalfEven(r, int(m_digits))),
                       QStringLiteral("Training R-square of the active model."));
        } else {
            SetReadOut(text, QStringLiteral("UNDEFINED"));
        }
        return;
    }
    SetReadOut(RunHelper::FormatPercentVariant(model->TrainingAccuracy()),
               QStringLiteral("Training Accuracy of the active model."));
}

bool ModelSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_number && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            try {
                Refresh();
            } catch (const std::exception& error) {
                ReportFailure(error, "ModelSelector_txCurrentModel_KeyDown");
            }
            // The key counts as handled even when Refresh failed, so neither the number box nor
            // its parents act on it.
            return true;
        }
        const QString text = key->text();
        // Keys without text, such as the arrows, and control characters below 0x20, such as
        // Backspace, pass through. Printable characters for which the filter answers 0 are
        // swallowed. Pasted text does not come this way and is left to ValidateNumberBox.
        if (text.size() == 1 && text[0].unicode() >= 0x20
            && foundation::NumericValidationHelpers::FilterPositiveRealKey(text[0].unicode()) == 0)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ModelSelector::SetReadOut(const QString& text, const QString& tip)
{
    m_readOut->setText(text);
    m_readOut->setToolTip(tip);
    // Shows a long text from its beginning instead of its end.
    m_readOut->setCursorPosition(0);
    // A longer figure asks the host for more room.
    updateGeometry();
    // Whether the read-out fits depends on its text too, and a new text alone brings no
    // resizeEvent.
    PlaceReadOut();
}

int ModelSelector::ReadOutNeeded() const
{
    // The figure, the frame and the margins the box keeps around its text.
    QStyleOptionFrame option;
    option.initFrom(m_readOut);
    const int frame = 2 * m_readOut->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_readOut);
    constexpr int kTextMargins = 2 * 2 + 2;
    // A text 48 pixels wide with a frame of 1 pixel needs 48 + 2 + 6 = 56.
    return m_readOut->fontMetrics().horizontalAdvance(m_readOut->text()) + frame + kTextMargins;
}

QSize ModelSelector::sizeHint() const
{
    const QSize least = minimumSizeHint();
    // Without a shift, a need of 56 keeps the designed 57 and gives a width of 159, while a need
    // of 70 gives 172.
    return {least.width() + std::max(kReadOutRect.width(), ReadOutNeeded()), least.height()};
}

QSize ModelSelector::minimumSizeHint() const { return {kReadOutRect.left() + m_shift, kDesignHeight}; }

void ModelSelector::PlaceReadOut()
{
    const int left = kReadOutRect.left() + m_shift;
    // At width 161 without a shift 59 pixels remain, so a figure that needs 60 is hidden. A
    // control narrower than the left edge gets 0 and not a negative width.
    const int room = std::max(0, width() - left);
    m_readOut->setGeometry(left, kReadOutRect.top(), room, kReadOutRect.height());
    m_readOut->setVisible(room >= ReadOutNeeded());
}

void ModelSelector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceReadOut();
}

} // namespace chartsui
