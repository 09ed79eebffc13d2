/*
 * Tries out the script function being edited and gathers the outcome as output lines. Save and
 * Test first copy the edited texts into the item, so a test works on what is on screen. A test
 * makes a fresh script control, adds the declaration, then evaluates and checks calls: one for
 * each training record of a static UDF, a single one on constants for a DDF. These steps go
 * through Call, which moves them to a worker thread when a view is set. A Stop click arrives
 * through the view's events and is passed on in m_stop.
 */
#include "library/functions/ScriptTester.h"
#include "platform/automation/NumberText.h"

#include "interfaces/IRun.h"
#include "interfaces/MrvnError.h"
#include "library/functions/ScriptStorage.h"
#include "platform/script/ScriptControl.h"
#include "platform/script/ScriptResult.h"

#include <QLocale>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace functions {
namespace {

constexpr const char* kSource = "frmScript";

QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A number as the user reads it.
QString NumberText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return automation::NumberText::FormatUser(d);
}

} // namespace

// Runs one job at a time on a thread that lives as long as the tester.
class ScriptTester::CallThread {
public:
    // The thread starts inside the constructor, so m_thread has to stay the last member: the lock,
    // the condition and the flags that Loop reads are then built before it runs.
    CallThread() : m_thread([this] { Loop(); }) {}
    // Asks the loop to leave and waits for it. A job already posted is still run, since Loop ends
    // only when nothing is pending.
    ~CallThread()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    // There is one slot and no queue: a second job posted before the loop took the first would
    // replace it, so a caller has to wait for one future before it posts again. An exception of
    // the job is kept in the future.
    std::future<QVariant> Post(std::function<QVariant()> work)
    {
        std::packaged_task<QVariant()> task(std::move(work));
        std::future<QVariant> done = task.get_future();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_task = std::move(task);
            m_pending = true;
        }
        m_wake.notify_one();
        return done;
    }

private:
    void Loop()
    {
        for (;;) {
            std::packaged_task<QVariant()> task;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                // The condition is tested under the lock before sleeping, so a job or a quit that
                // came in earlier is not missed.
                m_wake.wait(lock, [this] { return m_quit || m_pending; });
                if (!m_pending)
                    return;
                task = std::move(m_task);
                m_pending = false;
            }
            // Runs with the lock released, so a long script call blocks neither Post nor the
            // setting of m_quit.
            task();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::packaged_task<QVariant()> m_task;
    bool m_pending = false;
    bool m_quit = false;
    std::thread m_thread;
};

ScriptTester::ScriptTester() = default;

ScriptTester::~ScriptTester()
{
    // The control's helper ends with the call thread: end the control first.
    m_control.reset();
    m_calls.reset();
}

// Loads a template for a new function, or the item's own texts. A mode other than static UDF or
// DDF loads no code and builds no head. Without TemplateBody a new function starts with empty
// code.
void ScriptTester::Init(long mode, IRun* run, const FunctionItem& item, bool addNew)
{
    m_arityIndex = 0;
    m_run = run;
    m_item = item;
    m_mode = mode;
    m_caption = QStringLiteral("Edit ") + m_item.symbol;
    m_savePressed = false;
    m_hidden = false;
    const long category = run ? run->ProblemCategory() : 0;
    switch (mode) {
    case NoArityChoice: m_arityEnabled = false; break;
    case StaticUdfMode:
        if (addNew)
            m_code = TemplateBody ? TemplateBody(QStringLiteral("UDFbody"), category) : QString();
        else
            ShowFunction();
        m_arityEnabled = false;
        m_arityVisible = false;
        m_stopVisible = true;
        BuildFunctionHeader();
        break;
    case DdfMode:
        if (addNew) {
            m_code = TemplateBody ? TemplateBody(QStringLiteral("DDFbody"), category) : QString();
            // A new DDF starts with arity 2, which is index 1. This has to be set before the head
            // is built, which then ends in "(x0, x1)".
            m_arityIndex = 1;
        } else {
            ShowFunction();
        }
        m_arityEnabled = true;
        m_arityVisible = true;
        m_stopVisible = false;
        BuildFunctionHeader();
        break;
    default: break;
    }
}

QString ScriptTester::Arity() const
{
    return m_arityIndex >= 0 && m_arityIndex < kMaxArity ? QString::number(m_arityIndex + 1) : QString();
}

// Takes 1 to 4, blanks around it allowed: " 3 " selects index 2. Other text, such as "5" or "x",
// raises 380 and leaves the choice as it was.
void ScriptTester::SetArity(const QString& arity)
{
    if (arity.trimmed().isEmpty()) {
        SetArityIndex(0);
        return;
    }
    bool ok = false;
    const int n = arity.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > kMaxArity)
        throw MrvnError(380, kSource, "Invalid property value");
    SetArityIndex(n - 1);
}

void ScriptTester::SetArityIndex(int index)
{
    // An index outside 0 to 3 means no arity is chosen and is stored as -1 without an error.
    m_arityIndex = index >= 0 && index < kMaxArity ? index : -1;
    BuildFunctionHeader();
}

void ScriptTester::Clear()
{
    m_code.clear();
    ClearOutput();
}

// Writes both the head on display and the item's parameter list, so the two agree. Index 2 gives
// "(x0, x1, x2)"; a static UDF, or no arity chosen, gives "()".
void ScriptTester::BuildFunctionHeader()
{
    QString params = QStringLiteral("()");
    if (m_mode != StaticUdfMode) {
        QStringList names;
        const int n = m_arityIndex >= 0 ? m_arityIndex + 1 : 0;
        for (int i = 0; i < n; ++i)
            names << QStringLiteral("x%1").arg(i);
        params = QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    m_header = QStringLiteral("function ") + m_item.symbol + params;
    m_item.paramlst = params;
}

void ScriptTester::ShowFunction()
{
    m_arityIndex = m_item.arity >= 1 && m_item.arity <= kMaxArity ? static_cast<int>(m_item.arity - 1) : -1;
    m_code = m_item.definition;
    m_title = m_item.shortdef;
    BuildFunctionHeader();
}

// The tests read m_item, which lags behind the edited code, title and arity until this has run. No
// arity chosen is stored as 0.
void ScriptTester::CollectFunction()
{
    BuildFunctionHeader();
    m_item.arity = m_arityIndex >= 0 ? m_arityIndex + 1 : 0;
    m_item.definition = m_code;
    m_item.shortdef = m_title;
}

void ScriptTester::Click(int button)
{
    if (button == StopButton) {
        // Pressed while a test runs (its events keep running): the test ends
        // after the record in hand; a call that does not return is stopped.
        m_stop = true;
        return;
    }
    // A Stop left over from an earlier test would otherwise end the next one after its first
    // record.
    m_stop = false;
    try {
        switch (button) {
        case SaveButton:
            CollectFunction();
            // The form is hidden only after a passed test; a UDF run cut short by Stop returns
            // false and leaves it open.
            if ((m_mode == DdfMode && TestDDF()) || (m_mode == StaticUdfMode && TestUDF())) {
                m_savePressed = true;
                m_hidden = true;
            }
            break;
        case CancelButton:
            m_savePressed = false;
            m_hidden = true;
            break;
        case TestButton:
            CollectFunction();
            if (m_mode == DdfMode)
                TestDDF();
            else if (m_mode == StaticUdfMode)
                TestUDF();
            break;
        default: break;
        }
    } catch (const MrvnError& e) {
        if (m_view)
            m_view->ReportError(e.Number(), QStringLiteral("Varnholt_frmScript_cmdControl_Click"),
                                QString::fromStdString(e.Description()));
    }
    // Covers a test left busy by an exception; after a test that ended itself this does nothing.
    EndTest();
}

void ScriptTester::AddOutputLine(const QString& line)
{
    if (m_output.size() >= kMaxOutputLines)
        ClearOutput();
    m_output << line;
    ++m_outputCount;
    if (m_view)
        m_view->OutputChanged();
}

void ScriptTester::ClearOutput()
{
    m_output.clear();
    m_outputCount = 0;
    if (m_view)
        m_view->OutputChanged();
}

void ScriptTester::BeginTest()
{
    m_busy = true;
    if (m_view)
        m_view->BusyChanged(true);
}

void ScriptTester::EndTest()
{
    // The view hears of the end only if a test was running, so calling this twice is harmless.
    const bool was = m_busy;
    m_busy = false;
    if (was && m_view)
        m_view->BusyChanged(false);
}

bool ScriptTester::BooleanRun() const { return m_run && m_run->ProblemCategory() == kBooleanCategory; }

QString ScriptTester::RecordNumber(long n)
{
    // "0######": the "0" place shows a zero when the number has no digit
    // for it, the "#" places nothing.
    const QString digits = QString::number(n);
    // There are seven places: 5 gives "05", 123456 gives "0123456", and 1234567 fills them and
    // gets no zero.
    return digits.size() < 7 ? QStringLiteral("0") + digits : digits;
}

QString ScriptTester::ResultText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.typeId() == QMetaType::Double)
        return NumberText(value.toDouble());
    return value.toString();
}

void ScriptTester::CheckResult(const QVariant& value, bool booleanRun)
{
    if (!value.isValid() || value.isNull())
        throw MrvnError(kNoValue, {}, "The function must return a value.");
    double number = 0;
    if (value.typeId() == QMetaType::Bool) {
        // true counts as -1.
        number = value.toBool() ? -1.0 : 0.0;
    } else if (value.typeId() == QMetaType::Double) {
        number = value.toDouble();
    } else {
        bool ok = false;
        // Text is read by the user's locale first and with a decimal point second: under a decimal
        // comma "1,5" gives 1.5 at the first try. Integer variants come this way too, through
        // their text.
        number = QLocale().toDouble(value.toString().trimmed(), &ok);
        if (!ok)
            number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok)
            throw MrvnError(kNotNumeric, {}, "The function must return a numeric value.");
    }
    if (std::isinf(number))
        throw MrvnError(kInfiniteResult, {}, "Division by zero or infinite result.");
    if (std::isnan(number))
        throw MrvnError(kUndefinedResult, {}, "Undefined result.");
    // -1 is allowed beside 1 because a true Boolean was turned into -1 above; 0.5 or 2 fails.
    if (booleanRun && number != -1.0 && number != 0.0 && number != 1.0)
        throw MrvnError(kUndefinedResult, {}, "The result must always be true or false or one or zero.");
}

// Without a view the work runs here and blocks. With one, the worker runs it while this thread
// lets events run about every 15 ms. The tests pass lambdas that refer to their local variables,
// so this must not return before the work is done.
QVariant ScriptTester::Call(const std::function<QVariant()>& work)
{
    if (!m_view)
        return work();
    using Clock = std::chrono::steady_clock;
    if (!m_calls)
        m_calls = std::make_unique<CallThread>();
    std::future<QVariant> done = m_calls->Post(work);
    // The default time point stands for Stop not seen yet. The 250 ms count from the first round
    // that sees it, so a call that finishes in that time ends normally.
    Clock::time_point stopSeen{};
    bool interrupted = false;
    while (done.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
        m_view->PumpEvents();
        if (!m_stop || interrupted || !m_control)
            continue;
        // Stop waits for the record in hand a moment, then ends the call.
        if (stopSeen == Clock::time_point{})
            stopSeen = Clock::now();
        else if (Clock::now() - stopSeen > std::chrono::milliseconds(kStopGraceMs)) {
            m_control->Interrupt();
            // The interrupt is sent once; later rounds only wait for the call to come back.
            interrupted = true;
        }
    }
    // Raises here what the work threw on the worker, so the handlers in the tests catch it as if
    // the call had been made directly.
    return done.get();
}

QString ScriptTester::ErrorLine(long number, const QString& description) const
{
    // From this number upward the control's own error is shown, with its line in the script; lower
    // numbers keep the description they were raised with.
    if (number >= script::errors::kFirstScriptError && m_control) {
        const auto& e = m_control->Error();
        return QStringLiteral("Error %1 at line %2: %3").arg(e.Number).arg(e.Line).arg(e.Description);
    }
    return description;
}

bool ScriptTester::TestUDF()
{
    BeginTest();
    ClearOutput();
    if (m_view)
        m_view->PumpEvents();
    AddOutputLine(QStringLiteral("Testing script..."));
    // The record in hand, counted from 1. The error line uses it, so a declaration that fails is
    // reported with record 1.
    long n = 1;
    try {
        ScriptStorage storage;
        storage.Init(m_item, m_run, IRun::kTraining);
        const bool booleanRun = BooleanRun();
        // A new control for each test, so nothing declared in an earlier test can be called in
        // this one.
        m_control = std::make_unique<script::ScriptControl>();
        m_control->Reset();
        m_control->SetLanguage(QStringLiteral("JScript"));
        m_control->SetTimeout(kCallTimeoutMs);
        const QString declaration = storage.GetUDFScript();
        Call([&] {
            m_control->AddCode(declaration);
            return QVariant();
        });
        AddOutputLine(QStringLiteral("Running against the Training Set..."));
        QString call;
        bool stopped = false;
        while (storage.GetNextUdfCallPlusData(call)) {
            const QVariant result = Call([&] { return m_control->Eval(call); });
            AddOutputLine(QStringLiteral("Record ") + RecordNumber(n) + QStringLiteral(" - Result: ")
                          + ResultText(result));
            // Checked after the line is written, so the list shows the value that failed.
            CheckResult(result, booleanRun);
            // Stop can come in while Call pumps events or during the pump below, hence a check
            // after each.
            if (m_stop) {
                stopped = true;
                break;
            }
            if (m_view)
                m_view->PumpEvents();
            if (m_stop) {
                stopped = true;
                break;
            }
            ++n;
        }
        // n moves on only after a full round: stopped at record 5 it is 5, and five were
        // evaluated; after ten full rounds it is 11, so one is taken off.
        const long evaluated = stopped ? n : n - 1;
        AddOutputLine(QStringLiteral("Evaluated %1 records without errors.").arg(evaluated));
        AddOutputLine(QStringLiteral("The function is valid."));
        EndTest();
        return !stopped;
    } catch (const MrvnError& e) {
        EndTest();
        AddOutputLine(ErrorLine(e.Number(), QString::fromStdString(e.Description())) + QStringLiteral(" - Record ")
                      + QString::number(n));
        AddOutputLine(QStringLiteral("Invalid function."));
        return false;
    }
}

bool ScriptTester::TestDDF()
{
    BeginTest();
    ClearOutput();
    if (m_view)
        m_view->PumpEvents();
    if (m_arityIndex < 0) {
        if (m_view) {
            m_view->Inform(QStringLiteral("Please provide a value between 1 and 4 for the Arity."));
            m_view->FocusArity();
        }
        EndTest();
        return false;
    }
    AddOutputLine(QStringLiteral("Testing DDF..."));
    try {
        // GetDDFScript raises for an item of the other kind, so the type is set before the storage
        // gets the item.
        m_item.itemtype = ScriptStorage::kItemTypeDdf;
        ScriptStorage storage;
        storage.Init(m_item, m_run, IRun::kTraining);
        const bool booleanRun = BooleanRun();
        m_control = std::make_unique<script::ScriptControl>();
        m_control->Reset();
        m_control->SetAllowUI(false);
        m_control->SetLanguage(QStringLiteral("JScript"));
        m_control->SetTimeout(kCallTimeoutMs);
        const QString declaration = storage.GetDDFScript();
        Call([&] {
            m_control->AddCode(declaration);
            return QVariant();
        });
        const int n = m_arityIndex + 1;
        QStringList args;
        // One call is the whole test: arity 3 gives the arguments "1,2,3", or "true,true,true" in
        // a Boolean run.
        for (int i = 1; i <= n; ++i)
            args << (booleanRun ? QStringLiteral("true") : QString::number(i));
        const QString call = m_item.symbol + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
        const QVariant result = Call([&] { return m_control->Eval(call); });
        CheckResult(result, booleanRun);
        AddOutputLine(QStringLiteral("The DDF is valid."));
        EndTest();
        return true;
    } catch (const MrvnError& e) {
        EndTest();
        AddOutputLine(ErrorLine(e.Number(), QString::fromStdString(e.Description())));
        AddOutputLine(QStringLiteral("Invalid DDF."));
        return false;
    }
}

QString ScriptTester::HelpContext() const
{
    // The mode and category are plain numbers; only the name can hold characters such as & or =
    // that would break the text apart, so only it is encoded.
    return QStringLiteral("location=script&ar=0&md=") + QString::number(m_mode) + QStringLiteral("&n=")
           + Encoded(m_functionName) + QStringLiteral("&cat=") + QString::number(m_run ? m_run->ProblemCategory() : 0);
}

} // namespace functions
