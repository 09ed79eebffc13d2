/*
 * Builds the report page of a run and shows it in a text browser that fills the panel. AttachRun
 * keeps the run and calls ShowRunPage, which has the template filled, hides the parts that do not
 * apply to this run and writes the page without its model tables. PutTables then appends those
 * tables in timed turns, sharing m_tables, m_nextTable and m_pageNumber with ShowRunPage. Copying
 * and printing call FinishPage first, because they read the browser's document and not m_pageHtml.
 */
#include "library/document/pages/WebBrowserEx.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/General.h"
#include "interfaces/HubEvents.h"
#include "interfaces/CommandIds.h"
#include "interfaces/ProblemCategory.h"

#include "interfaces/IErrorHandler.h"
#include "interfaces/IEventArgs.h"
#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/IModelStats.h"
#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/document/pages/HtmlElements.h"
#include "library/document/pages/RunHTMLPage.h"
#include "library/document/pages/WebBrowserHelper.h"
#include "library/foundation/HandlerGuard.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/InterfaceHelpers.h"
#include "library/foundation/Logger.h"
#include "library/foundation/RegistryLib.h"
#include "library/foundation/RunHelper.h"
#include "library/foundation/StateHelper.h"
#include "library/foundation/TimeSeriesHelpers.h"
#include "library/foundation/UserPromptLib.h"

#include <QClipboard>
#include <QDate>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace keys = runfile::keys;

namespace document {

using foundation::RunHelper;

namespace {

// Qt's table layout rounds each column of a table to whole pixels: a table
// as wide as the page (the model history's) can end up to two pixels past
// the page's edge, and the browser would scroll across for them. The page
// is laid out that much narrower than the view.
constexpr int kTableRoundingAllowance = 2;

// How long one turn of the event loop may spend putting model tables into
// the page before it lets the window answer again.
constexpr qint64 kTablesTurnNs = 8'000'000;

} // namespace

WebBrowserEx::WebBrowserEx(QWidget* parent) : QWidget(parent), m_browser(new QTextBrowser(this))
{
    m_browser->setObjectName(QStringLiteral("wbBrowser"));
    m_browser->setOpenLinks(false);
    // The page is only ever written whole or added to by the program; the
    // additions need no undo.
    m_browser->setUndoRedoEnabled(false);
    m_browser->move(0, 0);
    // The page folds to the view's width: words wrap, and a word longer than
    // the line (a file path, a model's gene) breaks where it must.
    m_browser->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // In this mode the text wraps at the pixel width that FitPageToView sets, not at the
    // viewport's own edge.
    m_browser->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The filter sits on the viewport because a scroll bar that appears narrows the viewport while
    // the browser keeps its size, so resizeEvent would not notice it.
    m_browser->viewport()->installEventFilter(this);
    FitPageToView();
}

void WebBrowserEx::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the browser, so it is sized by hand; the viewport's own resize then
    // reaches eventFilter, which refits the page.
    m_browser->resize(width(), height());
}

bool WebBrowserEx::eventFilter(QObject* watched, QEvent* event)
{
    // The view narrows when its vertical scroll bar comes.
    if (watched == m_browser->viewport() && event->type() == QEvent::Resize)
        FitPageToView();
    // The event is passed on, not consumed, so the viewport still handles its resize.
    return QWidget::eventFilter(watched, event);
}

void WebBrowserEx::FitPageToView()
{
    // A viewport 640 pixels wide gives a page of 638; one of 2 pixels or less, as before the first
    // layout, gives 1 and never zero or a negative width.
    const int width = std::max(1, m_browser->viewport()->width() - kTableRoundingAllowance);
    // An unchanged width is not set again, since setting it lays the whole document out anew.
    if (m_browser->lineWrapColumnOrWidth() != width)
        m_browser->setLineWrapColumnOrWidth(width);
}

bool WebBrowserEx::IsFullReportChecked()
{
    // The default "1" makes the full report the choice of a user who has never set it; text that
    // is no number converts to 0 and means the current model only.
    return foundation::RegistryLib::GetSettingValue(QStringLiteral("CheckedMenus"),
                                                    QString::number(cmd::kRefreshReport), QStringLiteral("1"))
               .toLong()
           != 0;
}

void WebBrowserEx::AttachRun(std::shared_ptr<IRun> run)
{
    m_run = std::move(run);
    m_enabled = true;
    // ShowRunPage does nothing while m_path is empty, so it needs a value before the first page.
    if (m_path.isEmpty())
        m_path = QStringLiteral("report");
    // Without a run the browser keeps what it shows, but Supports then refuses to copy it.
    if (!m_run)
        return;
    try {
        ShowRunPage();
    } catch (const std::exception& e) {
        // A report that cannot be built leaves the panel as it was; the run
        // window goes on working.
        foundation::Logger::Log(QStringLiteral("Varnholt_JSWebBrowser_Init"), QString::fromUtf8(e.what()));
        // The exception's text is plain text and may contain "<" or "&", so it is escaped before
        // it goes into the markup.
        WebBrowserHelper::WriteHtml(QStringLiteral("<p>The run report could not be shown: ")
                                        + QString::fromUtf8(e.what()).toHtmlEscaped() + QStringLiteral("</p>"),
                                    m_browser);
    }
}

void WebBrowserEx::Restore(IRunParameters*, const std::shared_ptr<IRun>& run, QString&)
{
    m_enabled = true;
    AttachRun(run);
}

bool WebBrowserEx::Init(QVariantList& arguments)
{
    // QVariantList::value gives an invalid variant for an empty list, where indexing would read
    // past its end.
    AttachRun(VariantToObject<IRun>(arguments.value(0)));
    return false;
}

void WebBrowserEx::ProcessCommand(PanelSender, long id, QString&)
{
    // Activation only refreshes the shell's states and summary for this run; the page itself is
    // not rebuilt here.
    if (id != hubevent::kChildActivated || !m_run)
        return;
    foundation::StateHelper::UpdateRunStates(m_run.get());
    foundation::StateHelper::GetRunSummaryText(m_run.get(), 1);
    foundation::StateHelper::UpdateRunKindStates(this, m_run.get());
}

// Fills the template, then hides or rewrites elements by their ids in the order run kind,
// settings, data sets, models. Raises whatever the template read or the filling raises; by then
// the tables of the page before are already dropped, while the browser and m_pageHtml still hold
// that page.
void WebBrowserEx::ShowRunPage()
{
    if (m_path.isEmpty() || !m_run)
        return;
    // The tables still to come of the page shown before are not this page's,
    // whatever becomes of it.
    ++m_pageNumber;
    m_tables.clear();
    m_nextTable = 0;
    RunHTMLPage page;
    page.Init(m_run, nullptr);
    QStringList tables;
    // Passing the list makes GetHTML leave the model history empty and return its tables apart, so
    // they can be appended later.
    HtmlElements html(page.GetHTML(IsFullReportChecked(), &tables));
    m_runPath = m_run->OriginalPath();
    IRun* run = m_run.get();
    const long category = run->ProblemCategory();
    QString warning;
    // A time series run has a single data file: its title is reworded and the testing file's title
    // and path go. Other runs lose the "TS" part instead.
    if (category == categories::kTimeSeries) {
        html.SetInnerText(QStringLiteral("TrainingFilePathTitle"), QStringLiteral("Time Series:"));
        html.Hide(QStringLiteral("TestingFilePathTitle"));
        html.Hide(QStringLiteral("TestingFilePath"));
        if (!foundation::TimeSeriesHelpers::IsTimeSeriesTesting(run))
            html.Hide(QStringLiteral("TimeSeriesTestingSamples"));
        warning = QStringLiteral("To see all statistics, test the model in the Predictions Panel.");
    } else {
        html.SetInnerText(QStringLiteral("TrainingFilePathTitle"), QStringLiteral("Training Data:"));
        html.Hide(QStringLiteral("TS"));
        warning = QStringLiteral("To see all statistics, test the model in the Results Panel.");
    }
    if (RunHelper::GetParamWhole(keys::kACIEnabled, run, 0) != 1)
        html.Hide(QStringLiteral("ComplexIncrease"));
    if (RunHelper::GetParamWhole(keys::kWithParsimony, run, 0) == 0)
        html.Hide(QStringLiteral("parsimonypressure"));
    if (RunHelper::GetParamWhole(keys::kWithVariablePressureRate, run, 0) == 0)
        html.Hide(QStringLiteral("variablepressure"));
    // The numerical parts come as "NCs" and "NCs1" to "NCs8"; all nine are hidden together.
    if (!page.HasRndConstants()) {
        html.Hide(QStringLiteral("NCs"));
        for (int i = 1; i <= 8; ++i)
            html.Hide(QStringLiteral("NCs") + QString::number(i));
    }
    // What counts as having testing results differs: a time series run has a setting for it, any
    // other run needs data set 2.
    if (category == categories::kTimeSeries) {
        if (RunHelper::GetParamWhole(keys::kTsIsTesting, run, 0) == 0)
            html.Hide(QStringLiteral("TestingResults"));
    } else if (!run->GetDataset(2)) {
        for (const char* id : {"TestingResults", "TestingFilePathTitle", "TestingFilePath"})
            html.Hide(QLatin1String(id));
    }
    IModelHistory* models = run->Models();
    if (!models || models->Count() < 1) {
        for (const char* id :
             {"TrainingResults", "TestingResults", "ModelHistoryTitle", "ModelHistory", "ProgramStructure"})
            html.Hide(QLatin1String(id));
    } else {
        // The cast gives null when there is no current model or it offers no statistics; both data
        // sets are then treated as having no values.
        auto* stats = dynamic_cast<IModelStats*>(models->CurrentModel().get());
        // Each data set shows either its figures or a warning. For example, set 2 without values
        // in a regression-like run hides test_ff, test_outliers, test_FFcalce and
        // test_adinfotitle, and puts the advice into test_warn.
        for (int set : {1, 2}) {
            const QString p = set == 1 ? QStringLiteral("train_") : QStringLiteral("test_");
            if (stats && stats->HasValues(set)) {
                html.Hide(p + QStringLiteral("warn"));
                continue;
            }
            html.Hide(p + QStringLiteral("ff"));
            if (RunHelper::IsRegressionLike(run)) {
                for (const char* id : {"outliers", "FFcalce", "adinfotitle"})
                    html.Hide(p + QLatin1String(id));
            } else {
                for (const char* id : {"confmatrix", "classification"})
                    html.Hide(p + QLatin1String(id));
            }
            html.SetInnerText(p + QStringLiteral("warn"), warning);
        }
        if (category == categories::kLogicSynthesis) {
            html.Hide(QStringLiteral("train_FF_calcerrors"));
            html.Hide(QStringLiteral("test_FF_calcerrors"));
        }
    }
    // Laying out a table costs about as much as the rest of the page: the
    // page goes in first, the model history's tables after it, turn by turn.
    const QString shown = html.Html();
    // The text for the browser was taken just before this, or the tables would show twice. When
    // the page does not take them, the list is emptied so that none are appended to the browser
    // either.
    if (!html.SetInnerHtml(QStringLiteral("ModelHistory"), tables.join(QString())))
        tables.clear();
    m_pageHtml = html.Html();
    WebBrowserHelper::WriteHtml(shown, m_browser);
    // Handed over only after the write, because setHtml replaces the whole document and would
    // discard tables appended before it.
    m_tables = std::move(tables);
    if (!m_tables.isEmpty())
        PutTablesLater();
}

void WebBrowserEx::PutTablesLater()
{
    // A timer of zero length fires once the event loop is reached again, and with this object as
    // its context it does not fire after the panel is gone. A turn queued for page 3 finds
    // m_pageNumber at 4 once a new page has begun and does nothing.
    QTimer::singleShot(0, this, [this, page = m_pageNumber] {
        if (page == m_pageNumber)
            foundation::Guarded(QStringLiteral("Varnholt_WebBrowserEx_PutTables"), [this] { PutTables(false); });
    });
}

void WebBrowserEx::PutTables(bool all)
{
    QElapsedTimer clock;
    clock.start();
    QTextCursor cursor(m_browser->document());
    while (m_nextTable < m_tables.size()) {
        // The end is sought anew for each table, so the tables follow one another in the order of
        // the list.
        cursor.movePosition(QTextCursor::End);
        cursor.insertHtml(m_tables[m_nextTable++]);
        // The clock is read after an insertion, so each turn puts in at least one table, however
        // slow. With tables of 3 ms each, the turn ends after the third, at 9 ms.
        if (!all && clock.nsecsElapsed() >= kTablesTurnNs)
            break;
    }
    if (PageComplete()) {
        // Clearing both together keeps PageComplete true, as 0 >= 0.
        m_tables.clear();
        m_nextTable = 0;
    } else {
        PutTablesLater();
    }
}

// A turn still queued when this runs finds the list empty and ends without queueing another.
void WebBrowserEx::FinishPage()
{
    if (!PageComplete())
        PutTables(true);
}

void WebBrowserEx::UpdateMRU()
{
    if (m_runPath == QLatin1String("ZEB"))
        ShowZEBPage();
}

void WebBrowserEx::Copy()
{
    if (!Supports(1))
        return;
    // The clipboard text is taken from the browser's document, which may still lack some model
    // tables.
    FinishPage();
    if (!foundation::ClipBoardHelpers::SetClipboardText(foundation::ClipBoardHelpers::GetDocumentText(m_browser)))
        foundation::ClipBoardHelpers::NotifyCopyFailed();
}

// Operation 1 is copying, the one clipboard operation this panel offers, and it needs a run;
// GetCaption uses the same number.
bool WebBrowserEx::Supports(long operation) { return operation == 1 && m_run != nullptr; }

QString WebBrowserEx::GetCaption(long operation) { return operation == 1 ? QStringLiteral("&Copy Report") : QString(); }

void WebBrowserEx::PrintContents(QPrinter* printer)
{
    FinishPage();
    try {
        WebBrowserHelper::PrintBrowser(m_browser, QStringLiteral("Morvane"),
                                       QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), printer);
    } catch (const std::exception&) {
        // The user gets one general message whatever the exception was, and nothing is raised to
        // the caller.
        foundation::UserPromptLib::PromptShow(
            QStringLiteral("Printer error. Please check that the printer is installed and ready."), 48);
    }
}

void WebBrowserEx::Init(IMRUList*) { ShowZEBPage(); }

void WebBrowserEx::Handle(QObject*, IEventArgs& args)
{
    const long id = args.EventId();
    if (id == cmd::kNewRun || id == cmd::kOpen || id == hubevent::kDocumentNotFound)
        ShowZEBPage();
}

} // namespace document
