/*
 * Shows a run's current model as code text, as an HTML page or as drawn expression trees, and
 * passes the user's choices to ModelPresenter. The flow is a loop: a control's signal goes to the
 * presenter, and StateChanged then copies the presenter's state back into the controls. m_updating
 * is raised during that copying and while the model selector is loaded, so that changes made by
 * the program are not taken for clicks. TreeCanvas paints from the presenter's TreeDrawing,
 * converting twips to pixels, and the same painting serves the screen, the clipboard, the saved
 * picture and the printer.
 */
#include "library/model/ctlCode.h"

#include "library/foundation/FoldingRow.h"

#include "interfaces/HubEvents.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IRun.h"
#include "library/charts/ModelSelector.h"
#include "interfaces/IPanelHost.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/controls/CodeEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolTip>
#include <QStyle>
#include <QVBoxLayout>

namespace model {

namespace {

// An int, yet dividing a drawing coordinate by it keeps the fraction, because the coordinates are
// floats.
constexpr int kTwips = TreeCanvas::kTwipsPerPixel;
// Room around the drawing, in twips.
constexpr float kMargin = 1000;

// Rounds to the nearest pixel instead of cutting off: 7000 twips / 15 = 466.67 gives 467.
int Px(float twips) { return int(std::lround(twips / kTwips)); }

// Enter in the zoom box confirms the typed zoom.
class ZoomKeys final : public QObject {
public:
    // The box is also the parent, so the filter lives exactly as long as the box it reads from.
    ZoomKeys(QComboBox* box, std::function<void(const QString&)> entered)
        : QObject(box)
        , m_box(box)
        , m_entered(std::move(entered))
    {}

protected:
    // The watched object is ignored, since one filter serves both the box and its line edit; the
    // text is taken from the box either way. Returning true swallows the key, false lets it go on
    // to its receiver.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_entered(m_box->currentText());
                return true;
            }
            // Only digits and editing keys reach the box.
            const QString text = key->text();
            // Letters, signs and spaces are swallowed, and so is a typed "%". Arrow keys carry no
            // text and Backspace carries a control character that is not printable, so both pass.
            if (!text.isEmpty() && text[0].isPrint() && !text[0].isDigit())
                return true;
        }
        return false;
    }

private:
    QComboBox* m_box;
    std::function<void(const QString&)> m_entered;
};

} // namespace

// --- TreeCanvas ----------------------------------------------------------------

TreeCanvas::TreeCanvas(const ModelPresenter& presenter, QWidget* parent) : QWidget(parent), m_presenter(presenter)
{
    setObjectName(QStringLiteral("ctlTree"));
    // Qt no longer clears the background before a paint event, so Paint must fill the whole
    // surface itself; without its first fillRect old pixels would stay behind.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

// Has to match the font built in the measuring function that ctlCode::Build installs: the drawing
// is laid out with those widths, and a different family or size here would make the labels misfit
// their ellipses. The floor of 1 point is there because Qt rejects a point size of zero or less.
QFont TreeCanvas::TreeFont() const
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(std::max(1.0f, m_presenter.Tree().FontSize()));
    return font;
}

// Must run after each new layout, since the scroll area takes its range from the canvas size and
// Picture copies that size too. An image 6000 twips wide gets 1000 twips of margin and becomes 467
// pixels; a small or empty drawing still gets 200 by 120.
void TreeCanvas::Refresh()
{
    const TreeDrawing& tree = m_presenter.Tree();
    const int width = Px(tree.ImageWidth() + kMargin);
    const int height = Px(tree.ImageHeight() + kMargin);
    resize(std::max(width, 200), std::max(height, 120));
    update();
}

// Draws captions, then links, then nodes. The order matters: links run beneath the ellipses, whose
// white filling covers the line ends, and the node text goes on top of the filling.
void TreeCanvas::Paint(QPainter& painter) const
{
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const TreeDrawing& tree = m_presenter.Tree();
    // With nothing laid out, the presenter's message takes the place of the drawing, so a picture
    // taken at that moment shows the message as well.
    if (tree.IsEmpty()) {
        painter.setPen(Qt::darkRed);
        painter.drawText(QRect(10, 10, std::max(width(), 400) - 20, 100), Qt::TextWordWrap, m_presenter.TreeMessage());
        return;
    }
    QFont font = TreeFont();
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    // Metrics are taken for the device being painted. A label's Y is the top of its text while
    // drawText at a point expects the baseline, hence the added ascent.
    const QFontMetricsF metrics(font, painter.device());
    for (const TreeLabel& label : tree.Labels())
        painter.drawText(QPointF(label.X / kTwips, label.Y / kTwips + metrics.ascent()), label.Text);
    painter.setPen(Qt::black);
    for (const LinkLine& link : tree.Links())
        painter.drawLine(QPointF(link.X1 / kTwips, link.Y1 / kTwips), QPointF(link.X2 / kTwips, link.Y2 / kTwips));
    painter.setBrush(Qt::white);
    for (const DrawnNode& node : tree.Nodes()) {
        const QPointF centre(node.X / kTwips, node.Y / kTwips);
        // Qt wants the two half-axes in pixels: a Radius of 300 twips with an Aspect of 0.5 gives
        // 20 across and 10 down.
        painter.drawEllipse(centre, node.Radius / kTwips, node.Radius * node.Aspect / kTwips);
        // The text box is as wide as the ellipse and one line high, centred on the node, so the
        // alignment flag puts the label in the middle.
        const QRectF box(centre.x() - node.Radius / kTwips, centre.y() - metrics.height() / 2, 2 * node.Radius / kTwips,
                         metrics.height());
        painter.drawText(box, Qt::AlignCenter, node.Text);
    }
}

void TreeCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter);
}

// Renders the full canvas through Paint, including what is scrolled out of sight, and takes its
// size from the last Refresh.
QImage TreeCanvas::Picture() const
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter);
    painter.end();
    return image;
}

bool TreeCanvas::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The position is relative to the canvas, not to the visible part, so scrolling needs no
        // correction. Pixel 20 becomes 300 twips, the unit TipAt compares in.
        const QString tip = m_presenter.Tree().TipAt(float(help->pos().x() * kTwips), float(help->pos().y() * kTwips));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Handled even without a tip; otherwise QWidget would go on with its own tooltip handling.
        return true;
    }
    return QWidget::event(event);
}

void TreeCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit RightClicked(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

// --- ctlCode ----------------------------------------------------------------------

ctlCode::ctlCode(QWidget* parent) : QWidget(parent), m_presenter(std::make_unique<ModelPresenter>(this))
{
    setObjectName(QStringLiteral("ctlCode"));
    Build();
    // Has to follow Build, because it dereferences the controls created there. The presenter
    // exists before both, which Build needs when it binds the canvas to it.
    StateChanged();
}

// The presenter is given a null view before the members are destroyed, since its view pointer
// would otherwise refer to a widget that is being torn down.
ctlCode::~ctlCode() { m_presenter->SetView(nullptr); }

QWidget* ctlCode::Control(const QString& name) const
{
    auto it = m_controls.find(name);
    // An unknown name gives null. The scroll area around the trees is not in the map either:
    // "TreeArea" finds nothing, while "ctlTree" finds the canvas inside it.
    return it == m_controls.end() ? nullptr : it->second;
}

// Creates the controls, installs the text measuring and connects the signals last, so that filling
// the boxes here reaches no handler. StateChanged relies on the pointers set here being non-null.
void ctlCode::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("frLanTop"));
    top->setAutoFillBackground(true);
    QPalette band = top->palette();
    band.setColor(QPalette::Window, QColor(0xE8, 0xE9, 0xEE));
    top->setPalette(band);
    // Two rows: the code's choices, then the zoom, the save button and the
    // model at the right edge. In a narrow window each row folds onto more
    // lines, each caption staying with its box.
    auto* rows = new QVBoxLayout(top);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(4);
    auto* choices = new foundation::FoldingRow;
    rows->addLayout(choices);
    // Files a control under its object name, so the name must be set before the call. It hands the
    // widget back so that the call can be nested in addWidget.
    const auto keep = [&](QWidget* w) {
        m_controls[w->objectName()] = w;
        return w;
    };
    auto* languageLabel = new QLabel(QStringLiteral("Language:"), top);
    languageLabel->setObjectName(QStringLiteral("lblLanguage"));
    keep(languageLabel);
    m_language = new QComboBox(top);
    m_language->setObjectName(QStringLiteral("cmbLang"));
    m_language->setMinimumWidth(150);
    keep(m_language);
    choices->addWidget(foundation::FoldingRow::Group({languageLabel, m_language}));
    m_grammar = new QComboBox(top);
    m_grammar->setObjectName(QStringLiteral("cmbGrammarType"));
    m_grammar->setMinimumWidth(140);
    choices->addWidget(keep(m_grammar));
    m_fake = new QComboBox(top);
    m_fake->setObjectName(QStringLiteral("cmbFake"));
    m_fake->addItem(QStringLiteral("Genes"), 0);
    // Stays disabled with its single item; StateChanged only shows it in place of the grammar box.
    m_fake->setEnabled(false);
    m_fake->setMinimumWidth(140);
    choices->addWidget(keep(m_fake));
    m_outputLabel = new QLabel(QStringLiteral("Model Output:"), top);
    m_outputLabel->setObjectName(QStringLiteral("lblOutputType"));
    keep(m_outputLabel);
    m_outputType = new QComboBox(top);
    m_outputType->setObjectName(QStringLiteral("cmbOutputType"));
    // Its items come with the run ("Raw" alone, or the classes' three):
    // the box keeps room for the longest it holds.
    m_outputType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    keep(m_outputType);
    choices->addWidget(foundation::FoldingRow::Group({m_outputLabel, m_outputType}));
    m_useLabels = new QCheckBox(QStringLiteral("Use Labels"), top);
    m_useLabels->setObjectName(QStringLiteral("chkUseFieldNames"));
    keep(m_useLabels);
    m_textOnly = new QCheckBox(QStringLiteral("Text only"), top);
    m_textOnly->setObjectName(QStringLiteral("chkTextOnly"));
    keep(m_textOnly);
    choices->addWidget(foundation::FoldingRow::Group({m_useLabels, m_textOnly}));
    auto* header = new foundation::FoldingRow;
    header->SetRightAligned(true);
    rows->addLayout(header);
    m_zoomLabel = new QLabel(QStringLiteral("Zoom:"), top);
    m_zoomLabel->setObjectName(QStringLiteral("lblZoom"));
    keep(m_zoomLabel);
    m_zoom = new QComboBox(top);
    m_zoom->setObjectName(QStringLiteral("cmbZoom"));
    m_zoom->setEditable(true);
    // A typed zoom such as 120 is not added to the list when Enter is pressed.
    m_zoom->setInsertPolicy(QComboBox::NoInsert);
    for (const char* z : {"200%", "150%", "100%", "85%", "75%", "50%", "25%"})
        m_zoom->addItem(QLatin1String(z));
    m_zoom->setCurrentText(QStringLiteral("100%"));
    keep(m_zoom);
    m_save = new QPushButton(QStringLiteral("Save Code"), top);
    m_save->setObjectName(QStringLiteral("cmdSaveCode"));
    // Room for either caption ("Save Image" in the tree view).
    int saveWidth = 0;
    for (const QString& caption : {QStringLiteral("Save Code"), QStringLiteral("Save Image")})
        saveWidth = std::max(saveWidth, m_save->fontMetrics().horizontalAdvance(caption));
    m_save->setMinimumWidth(saveWidth + 2 * m_save->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, m_save));
    keep(m_save);
    header->addWidget(foundation::FoldingRow::Group({m_zoomLabel, m_zoom, m_save}));
    m_selector = new chartsui::ModelSelector(top);
    m_selector->setObjectName(QStringLiteral("ctlModelSelector"));
    m_selector->SetBackColor(QColor(0xE8, 0xE9, 0xEE));
    // The read-out keeps the selector's own six decimals, as on every other
    // panel: the twelve the R-square is kept with are more than a user
    // compares.
    m_selector->setMinimumSize(290, m_selector->height());
    header->addWidget(keep(m_selector));
    outer->addWidget(top);
    m_controls[top->objectName()] = top;

    m_views = new QStackedWidget(this);
    m_treeArea = new QScrollArea(m_views);
    m_treeArea->setObjectName(QStringLiteral("TreeArea"));
    m_treeArea->setBackgroundRole(QPalette::Base);
    m_canvas = new TreeCanvas(*m_presenter, m_treeArea);
    m_treeArea->setWidget(m_canvas);
    // The canvas keeps the size Refresh gives it; if the area resized it, it could be stretched to
    // the viewport and pictures would grow with the window.
    m_treeArea->setWidgetResizable(false);
    m_controls[m_canvas->objectName()] = m_canvas;
    m_browser = new QTextBrowser(m_views);
    m_browser->setObjectName(QStringLiteral("wbCode"));
    // A click on a link must not replace the shown model with another document.
    m_browser->setOpenLinks(false);
    m_browser->setLineWrapMode(QTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPointSizeF(9.75);
    m_browser->document()->setDefaultFont(fixed);
    m_controls[m_browser->objectName()] = m_browser;
    m_code = new controls::CodeEdit(m_views);
    m_code->setObjectName(QStringLiteral("txtCode"));
    m_code->SetEnabled(false);
    m_controls[m_code->objectName()] = m_code;
    m_views->addWidget(m_treeArea);
    m_views->addWidget(m_browser);
    m_views->addWidget(m_code);
    m_views->setCurrentWidget(m_browser);
    outer->addWidget(m_views, 1);

    // Node labels are measured with the font the tree is painted in.
    m_presenter->Tree().SetMeasure([](const QString& text, float size) {
        QFont font(QStringLiteral("Courier New"));
        font.setStyleHint(QFont::Monospace);
        font.setPointSizeF(std::max(1.0f, size));
        // Pixels are turned into twips, the unit of the layout: a label 40 pixels wide counts as
        // 600.
        return float(QFontMetricsF(font).horizontalAdvance(text) * kTwips);
    });

    m_treeMenu = new QMenu(this);
    m_treeMenu->setObjectName(QStringLiteral("ctxExpressionTree"));
    QAction* copyTree =
        m_treeMenu->addAction(QStringLiteral("Copy Expression Tree"), this, [this] { CopyTreeImage(); });
    copyTree->setObjectName(QStringLiteral("mnuCopyExpressionTree"));
    connect(m_canvas, &TreeCanvas::RightClicked, this, [this](const QPoint& at) { m_treeMenu->popup(at); });

    // activated comes from the user's picks and not from setCurrentIndex, so the m_updating test
    // is a second guard here. For the check boxes below it is essential, as toggled also fires
    // when StateChanged calls setChecked.
    connect(m_language, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!m_updating)
            m_presenter->LanguageClicked(index);
    });
    connect(m_grammar, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!m_updating)
            m_presenter->GrammarClicked(index);
    });
    connect(m_outputType, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!m_updating)
            m_presenter->OutputTypeClicked(index);
    });
    connect(m_useLabels, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            m_presenter->UseLabelsClicked(on);
    });
    connect(m_textOnly, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            m_presenter->TextOnlyClicked(on);
    });
    connect(m_zoom, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (!m_updating) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_presenter->ZoomPicked(m_zoom->itemText(index));
            QApplication::restoreOverrideCursor();
        }
    });
    // Typed keys reach the combo box, which hands them to its line edit by
    // a direct call that passes no event filter: the filter sits on the box
    // (and on the line edit, for keys sent to it).
    auto* zoomKeys = new ZoomKeys(m_zoom, [this](const QString& text) {
        if (!m_updating)
            m_presenter->ZoomEntered(text);
    });
    m_zoom->installEventFilter(zoomKeys);
    m_zoom->lineEdit()->installEventFilter(zoomKeys);
    connect(m_save, &QPushButton::clicked, this, &ctlCode::SaveClicked);
    // The calls of the selector's Init in this class are wrapped in m_updating, so loading a run
    // into it is not mistaken for the user choosing a model.
    connect(m_selector, &chartsui::ModelSelector::ModelChanged, this, [this] {
        if (!m_updating)
            m_presenter->ModelSelectorChanged();
    });
}

// Rebuilds the items only when their texts or order differ, which spares a needless clear on the
// many state changes that leave the list alone. The selection is set afterwards in either case,
// because clearing loses it; an index of -1 leaves nothing selected.
void ctlCode::FillCombo(QComboBox* combo, const ChoiceList& list)
{
    QStringList current;
    for (int i = 0; i < combo->count(); ++i)
        current << combo->itemText(i);
    if (current != list.Items) {
        combo->clear();
        for (int i = 0; i < list.Items.size(); ++i)
            combo->addItem(list.Items[i], i);
    }
    combo->setCurrentIndex(list.Selected);
    combo->setEnabled(list.Enabled);
}

// Copies the presenter's whole state into the controls, so it can be called after any change
// without saying what changed. m_updating is a plain flag, not a counter: it is false on return,
// so a caller that still needs it raised must set it again.
void ctlCode::StateChanged()
{
    m_updating = true;
    const ModelPresenter& p = *m_presenter;
    FillCombo(m_language, p.Languages());
    // Overrides the enabling that FillCombo has just taken from the list, so it must come after
    // it.
    m_language->setEnabled(p.LanguageEnabled());
    FillCombo(m_grammar, p.Grammars());
    m_grammar->setVisible(p.Grammars().Visible && !p.FakeVisible());
    m_fake->setVisible(p.FakeVisible());
    FillCombo(m_outputType, p.OutputTypes());
    m_outputLabel->setEnabled(p.OutputTypes().Enabled);
    m_useLabels->setChecked(p.UseLabels().Checked);
    m_useLabels->setEnabled(p.UseLabels().Enabled);
    m_textOnly->setChecked(p.TextOnly().Checked);
    m_textOnly->setEnabled(p.TextOnly().Enabled);
    // Setting the text moves the caret to the end. While the user is in the box and the text is
    // already right, the call is skipped; a text that differs is replaced even with the focus
    // there.
    if (!m_zoom->lineEdit()->hasFocus() || m_zoom->currentText() != p.ZoomText())
        m_zoom->setCurrentText(p.ZoomText());
    m_zoom->setEnabled(p.ZoomEnabled());
    m_zoomLabel->setEnabled(p.ZoomEnabled());
    m_save->setText(p.SaveCaption());
    m_save->setEnabled(p.SaveEnabled() && p.View() != CodeView::kNone);
    switch (p.View()) {
    case CodeView::kTree:
        // Sized and repainted before it is brought to the front, so the old drawing does not
        // appear first.
        m_canvas->Refresh();
        m_views->setCurrentWidget(m_treeArea);
        break;
    case CodeView::kText:
        // Setting equal text again could cost the user the selection and scroll position, so only
        // a change is written.
        if (m_code->Text() != p.Text())
            m_code->SetText(p.Text());
        m_views->setCurrentWidget(m_code);
        break;
    case CodeView::kHtml:
        // The source is remembered in a property because QTextBrowser gives back its own rewritten
        // markup, which would not compare equal to the HTML it was given.
        if (m_browser->property("shownHtml").toString() != p.Html()) {
            m_browser->setHtml(p.Html());
            m_browser->setProperty("shownHtml", p.Html());
        }
        m_views->setCurrentWidget(m_browser);
        break;
    // The page last shown stays in front; Clear is what empties it.
    case CodeView::kNone: break;
    }
    m_updating = false;
}

void ctlCode::Clear()
{
    m_presenter->Clear();
    m_code->SetText(QString());
    m_browser->clear();
    // The remembered source must go with the content. If it stayed, showing the same model again
    // would compare equal in StateChanged and leave the browser blank.
    m_browser->setProperty("shownHtml", QString());
    StateChanged();
}

// A failure in the presenter is logged and not passed on, so the selector and the controls are
// still brought up to date with whatever state the presenter is in. The run parameters are not
// used.
void ctlCode::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString& status)
{
    try {
        m_presenter->Restore(run, status);
    } catch (const std::exception& e) {
        foundation::Logger::Log(QStringLiteral("Varnholt_ctlCode_Restore"), QString::fromUtf8(e.what()));
    }
    if (run) {
        m_updating = true;
        m_selector->Init(run);
        m_updating = false;
    }
    StateChanged();
}

void ctlCode::ProcessCommand(PanelSender, long id, QString&)
{
    // Activation of the window only refreshes the shared command states for this run and panel; it
    // is not forwarded to the presenter, which receives the other commands.
    if (id == hubevent::kChildActivated) {
        IRun* run = m_presenter->Run();
        foundation::StateHelper::UpdateRunStates(run);
        foundation::StateHelper::GetRunSummaryText(run, 1);
        foundation::StateHelper::UpdateRunKindStates(this, run);
        return;
    }
    m_presenter->ProcessCommand(id);
}

bool ctlCode::Init(QVariantList& arguments)
{
    // value() gives an empty variant for a missing entry, so a short argument list ends in a null
    // run and a false result, or in an empty language name, and not in an out-of-range access.
    auto run = VariantToObject<IRun>(arguments.value(0));
    if (!run)
        return false;
    // The result is kept until the end: the selector and the controls are filled even when the
    // presenter reports that it is not ready.
    const bool ready = m_presenter->Init(run, arguments.value(1).toString());
    m_updating = true;
    m_selector->Init(run);
    m_updating = false;
    StateChanged();
    return ready;
}

// Reloads only the selector. The shown code is left as it is, since neither the presenter nor
// StateChanged is called with a new model.
void ctlCode::ReloadModelIndexes()
{
    if (m_presenter->RunObject()) {
        m_updating = true;
        m_selector->Init(m_presenter->RunObject());
        m_updating = false;
    }
}

// Operation 1 is copying; other numbers are refused here and get an empty caption from GetCaption,
// so the two must be extended together.
bool ctlCode::Supports(long operation) { return operation == 1 && m_presenter->SupportsCopy(); }

QString ctlCode::GetCaption(long operation) { return operation == 1 ? m_presenter->CopyCaption() : QString(); }

bool ctlCode::CanPrint() const { return m_presenter->Run() && m_presenter->View() != CodeView::kNone; }

// Prints the trees as one picture on one page, and HTML or text through a temporary document that
// paginates itself. Exceptions, including the one thrown when the printer cannot be opened, end in
// the message at the bottom and do not reach the caller.
void ctlCode::PrintContents(QPrinter* printer)
{
    if (!printer)
        return;
    try {
        if (m_presenter->View() == CodeView::kTree) {
            QPainter painter;
            if (!painter.begin(printer))
                throw std::runtime_error("The printer cannot be opened.");
            const QImage picture = m_canvas->Picture();
            const QRect page = painter.viewport();
            // The largest size that fits the page in the same proportions: 2000 by 1000 on a page
            // of 1000 by 1400 becomes 1000 by 500. It is used only when the picture exceeds the
            // page in some direction, so a small tree is not blown up.
            const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint(0, 0), picture.width() > page.width() || picture.height() > page.height()
                                                      ? size
                                                      : picture.size()),
                              picture);
            painter.end();
            return;
        }
        // A document of its own, so the print font and page layout do not disturb the browser on
        // screen.
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
        if (m_presenter->View() == CodeView::kHtml)
            document.setHtml(m_presenter->Html());
        else
            document.setPlainText(m_presenter->Text());
        document.print(printer);
    } catch (const std::exception&) {
        PromptInfo(QStringLiteral("Printer error. Please check that the printer is installed and ready."));
    }
}

void ctlCode::Dispose(bool) { m_presenter->Hide(); }

// The host is looked up on each call, and without one the event is dropped silently.
void ctlCode::Raise(int event, QVariantList& arguments)
{
    if (auto* host = FindPanelHost(this))
        host->PanelEvent(this, event, arguments);
}

bool ctlCode::SetClipboardText(const QString& text) { return foundation::ClipBoardHelpers::SetClipboardText(text); }

// Takes the canvas as last refreshed, not just the visible part. A missing clipboard or a null
// picture is reported to the user and leaves the clipboard's content untouched, because clearing
// comes after the check.
bool ctlCode::CopyTreeImage()
{
    const QImage picture = m_canvas->Picture();
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard || picture.isNull()) {
        foundation::ClipBoardHelpers::NotifyCopyFailed();
        return false;
    }
    clipboard->clear();
    clipboard->setImage(picture);
    return true;
}

// The writer callback answers with an empty string for success and a reason for failure. The
// format is BMP whatever extension the path has.
bool ctlCode::SaveTreeImage(const QString& path, QString& error)
{
    const QImage picture = m_canvas->Picture();
    return foundation::FileHelpers::SaveFile(
        path,
        [&](QIODevice& file) {
            return picture.save(&file, "BMP") ? QString() : QStringLiteral("the picture could not be written");
        },
        error);
}

QString ctlCode::AskSavePath(const QString& proposedName, const QString& folder)
{
    // A hook, when set, replaces the dialog entirely, which lets a path be supplied without user
    // input. The dialog returns an empty string when it is cancelled.
    if (AskSavePathHook)
        return AskSavePathHook(proposedName, folder);
    return QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), folder + QLatin1Char('/') + proposedName,
                                        QStringLiteral("All Files (*)"));
}

// Answers for the page in front only; with the trees shown there is no text selection and the
// result is empty.
QString ctlCode::SelectedText() const
{
    if (m_views->currentWidget() == m_code)
        return m_code->Editor() ? m_code->Editor()->selectedText() : QString();
    // QTextCursor separates paragraphs with the Unicode paragraph separator, which other programs
    // may not show as a line break, so it becomes a newline.
    if (m_views->currentWidget() == m_browser)
        return m_browser->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return QString();
}

QString ctlCode::DocumentText() const
{
    // Only the HTML page yields text here; the code editor and the trees give an empty string.
    return m_views->currentWidget() == m_browser ? m_browser->toPlainText() : QString();
}

void ctlCode::PromptInfo(const QString& message) { foundation::UserPromptLib::PromptInfo(message); }

bool ctlCode::SaveRunBehindWait(IRunPersist& run, const QString& path)
{
    return foundation::WaitHelpers::SaveRunBehindLateWait(&run, path, 0, QStringLiteral("Model"), this);
}

void ctlCode::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_presenter->SuspendEvents()) {
        QVariantList none;
        Raise(codeevent::kShow, none);
    }
}

// The host is told before the presenter's Hide runs, so its handler still meets the presenter as
// it was while shown. With events suspended neither happens, and a temporary hide leaves the
// presenter alone.
void ctlCode::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_presenter->SuspendEvents()) {
        QVariantList none;
        Raise(codeevent::kHide, none);
        m_presenter->Hide();
    }
}

namespace {
// The flag exists only to run the registration during static initialisation, so the panel can be
// created by its class name. A parent that is not a widget casts to null, and the panel is then
// created without a parent.
const bool kRegistered = [] {
    automation::ClassRegistry::Instance().Register(
        QStringLiteral("MRVN5Control.ctlCode"),
        [](QObject* parent) -> QObject* { return new ctlCode(qobject_cast<QWidget*>(parent)); });
    return true;
}();
} // namespace

} // namespace model
