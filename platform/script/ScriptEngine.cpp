#include "ScriptEngine.h"
#include "ScriptProtocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace script {
namespace {

using Clock = std::chrono::steady_clock;
namespace protocol = script::protocol;

// How long a helper may take to start (the engine's own set-up, not a script).
constexpr std::chrono::seconds kStartLimit{60};

// The helper is given a little more than the time limit before it is ended:
// its own watchdog stops ordinary scripts at the limit and keeps the helper;
// ending it is for a script stuck inside one long built-in operation.
std::chrono::milliseconds HardLimit(std::chrono::milliseconds limit)
{
    return limit + std::max(std::chrono::milliseconds(250), limit / 4);
}

// The helper's path: beside the running program, beside the library that
// holds this code, or in the build's bin folder (tests run from elsewhere).
QString HelperPath()
{
    QStringList folders;
    folders << QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&HelperPath), &info) != 0 && info.dli_fname)
        folders << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    const QByteArray env = qgetenv("MRVN_BIN_DIR");
    if (!env.isEmpty())
        folders << QString::fromLocal8Bit(env);
#ifdef MRVN_SCRIPT_HELPER_DIR
    folders << QStringLiteral(MRVN_SCRIPT_HELPER_DIR);
#endif
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QLatin1String(protocol::kHelperName));
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

} // namespace

// One running helper process and the socket to it.
class ScriptEngine::Helper {
public:
    ~Helper() { Kill(); }

    bool Start(const QString& path, std::size_t memoryMb, std::chrono::milliseconds limit, QString& error)
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            error = QStringLiteral("Cannot start the script engine: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        const QByteArray program = QFile::encodeName(path);
        const QByteArray memory = QByteArray::number(static_cast<qulonglong>(memoryMb));
        const QByteArray time = QByteArray::number(static_cast<qlonglong>(limit.count()));
        char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("--memory-mb"),
                        const_cast<char*>(memory.constData()),  const_cast<char*>("--time-limit-ms"),
                        const_cast<char*>(time.constData()),    nullptr};
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            error = QStringLiteral("Cannot start the script engine %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(spawned)));
            return false;
        }
        m_pid = pid;
        m_fd = fds[0];
        return true;
    }

    // The status the process ended with when it ends by itself within the
    // grace time (the socket closed because it went down); otherwise it is
    // ended here and the answer is -1.
    int Reap(std::chrono::milliseconds grace)
    {
        if (m_pid <= 0)
            return -1;
        const Clock::time_point until = Clock::now() + grace;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                Kill();
                return status;
            }
            if (done < 0 && errno != EINTR)
                break;
            if (Clock::now() >= until)
                break;
            ::usleep(2000);
        }
        Kill();
        return -1;
    }

    void Kill()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        m_pid = -1;
    }

    // Sends a whole message before the deadline.
    Wait Send(const QByteArray& message, Clock::time_point deadline, int wakeFd, const std::atomic<bool>& interrupted)
    {
        // Sent at once while the socket has room (a request usually fits);
        // waited for only when it is full.
        qsizetype done = 0;
        while (done < message.size()) {
            if (interrupted.load())
                return Wait::Interrupted;
            const ssize_t n = ::send(m_fd, message.constData() + done, static_cast<std::size_t>(message.size() - done),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                const Wait w = Poll(POLLOUT, deadline, wakeFd, interrupted);
                if (w != Wait::Done)
                    return w;
                continue;
            }
            if (n <= 0)
                return Wait::Failed;
            done += n;
        }
        return Wait::Done;
    }

    // Reads one framed message body before the deadline. A read takes
    // whatever has arrived (a reply usually comes whole: one read for its
    // length and body); what follows the message waits in m_input for the
    // next one.
    Wait Receive(QByteArray& body, Clock::time_point deadline, int wakeFd, const std::atomic<bool>& interrupted)
    {
        std::uint32_t length = 0;
        Wait w = Fill(sizeof length, deadline, wakeFd, interrupted);
        if (w != Wait::Done)
            return w;
        std::memcpy(&length, m_input.constData() + m_inputAt, sizeof length);
        if (length > protocol::kMaxMessage)
            return Wait::Failed;
        w = Fill(static_cast<qsizetype>(sizeof length + length), deadline, wakeFd, interrupted);
        if (w != Wait::Done)
            return w;
        body.resize(static_cast<qsizetype>(length));
        if (length > 0)
            std::memcpy(body.data(), m_input.constData() + m_inputAt + sizeof length, length);
        m_inputAt += static_cast<qsizetype>(sizeof length + length);
        if (m_inputAt == m_inputEnd)
            m_inputAt = m_inputEnd = 0;
        return Wait::Done;
    }

private:
    // Until `wanted` bytes wait in m_input.
    Wait Fill(qsizetype wanted, Clock::time_point deadline, int wakeFd, const std::atomic<bool>& interrupted)
    {
        if (m_inputEnd - m_inputAt >= wanted)
            return Wait::Done;
        if (m_inputAt == m_inputEnd && m_input.size() > protocol::kKeptStorage) {
            // Nothing waits: the storage of a large message goes.
            m_input = QByteArray();
            m_inputAt = m_inputEnd = 0;
        }
        if (m_inputAt > 0) {
            std::memmove(m_input.data(), m_input.constData() + m_inputAt,
                         static_cast<std::size_t>(m_inputEnd - m_inputAt));
            m_inputEnd -= m_inputAt;
            m_inputAt = 0;
        }
        if (m_input.size() < wanted)
            m_input.resize(std::max<qsizetype>(wanted, 64 * 1024));
        while (m_inputEnd < wanted) {
            const Wait w = Poll(POLLIN, deadline, wakeFd, interrupted);
            if (w != Wait::Done)
                return w;
            const ssize_t n = ::recv(m_fd, m_input.data() + m_inputEnd,
                                     static_cast<std::size_t>(m_input.size() - m_inputEnd), MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return Wait::Failed;
            m_inputEnd += n;
        }
        return Wait::Done;
    }

    Wait Poll(short events, Clock::time_point deadline, int wakeFd, const std::atomic<bool>& interrupted)
    {
        for (;;) {
            if (interrupted.load())
                return Wait::Interrupted;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return Wait::TimedOut;
            pollfd fds[2] = {{m_fd, events, 0}, {wakeFd, POLLIN, 0}};
            const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
            if (n < 0 && errno != EINTR)
                return Wait::Failed;
            if (n > 0 && (fds[0].revents & (events | POLLHUP | POLLERR)))
                return (fds[0].revents & events) ? Wait::Done : Wait::Failed;
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    QByteArray m_input;
    qsizetype m_inputAt = 0, m_inputEnd = 0;
};

ScriptEngine::ScriptEngine(std::chrono::milliseconds timeLimit)
    : m_timeLimit(timeLimit)
    , m_request(std::make_unique<protocol::Writer>())
    , m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

ScriptEngine::~ScriptEngine()
{
    m_helper.reset();
    m_launched.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

QString ScriptEngine::TimeLimitMessage(std::chrono::milliseconds limit)
{
    return QStringLiteral("The script was stopped: it ran longer than %1 ms.")
        .arg(static_cast<long long>(limit.count()));
}

QString ScriptEngine::MemoryLimitMessage(std::size_t megabytes)
{
    return QStringLiteral("The script was stopped: it needed more than the %1 MB of memory a script may use, "
                          "or the script engine failed.")
        .arg(static_cast<qulonglong>(megabytes));
}

QString ScriptEngine::InterruptedMessage() { return QStringLiteral("The script was stopped."); }

QString ScriptEngine::OutOfMemoryMessage(std::size_t megabytes)
{
    return QStringLiteral("The script was stopped: it needed more than the %1 MB of memory a script may use.")
        .arg(static_cast<qulonglong>(megabytes));
}

QString ScriptEngine::CrashMessage()
{
    return QStringLiteral("The script engine crashed while running the script, which was stopped. A script that "
                          "nests too deeply (a regular expression with very many nested groups, for one) can do "
                          "this.");
}

void ScriptEngine::SetTimeLimit(std::chrono::milliseconds limit)
{
    m_timeLimit = limit;
    if (m_helper) {
        protocol::Writer w(protocol::Request::SetTimeLimit);
        w.I64(static_cast<std::int64_t>(limit.count()));
        if (m_helper->Send(w.Message(), Clock::now() + kStartLimit, m_wakeFd, m_interrupted) != Wait::Done)
            m_helper.reset();
    }
}

void ScriptEngine::Interrupt()
{
    m_interrupted.store(true);
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

void ScriptEngine::Resume()
{
    std::uint64_t count = 0;
    if (m_wakeFd >= 0)
        (void)!::read(m_wakeFd, &count, sizeof count);
    m_interrupted.store(false);
}

bool ScriptEngine::Launch(QString& error)
{
    if (m_helper || m_launched)
        return true;
    const QString path = HelperPath();
    if (path.isEmpty()) {
        error = QStringLiteral("Cannot run scripts: the script engine %1 is missing beside the program.")
                    .arg(QLatin1String(protocol::kHelperName));
        return false;
    }
    auto helper = std::make_unique<Helper>();
    if (!helper->Start(path, m_memoryLimitMb, m_timeLimit, error))
        return false;
    m_launched = std::move(helper);
    m_launchedLimit = m_timeLimit;
    ++m_starts;
    return true;
}

bool ScriptEngine::EnsureHelper(QString& error)
{
    if (m_helper)
        return true;
    if (!Launch(error))
        return false;
    std::unique_ptr<Helper> helper = std::move(m_launched);
    // The helper says it is ready once its engine is set up.
    QByteArray ready;
    const Wait w = helper->Receive(ready, Clock::now() + kStartLimit, m_wakeFd, m_interrupted);
    if (w != Wait::Done) {
        error = w == Wait::Interrupted ? InterruptedMessage() : QStringLiteral("The script engine did not start.");
        return false;
    }
    m_helper = std::move(helper);
    // A limit set while the helper was starting.
    if (m_launchedLimit != m_timeLimit)
        SetTimeLimit(m_timeLimit);
    if (!m_helper) {
        error = QStringLiteral("The script engine did not start.");
        return false;
    }
    // A restarted helper gets the code defined so far and the last value of
    // each global.
    for (const QByteArray& message : m_replay) {
        const std::vector<ScriptResult> r = Exchange(message, 1, true);
        if (!m_helper) {
            error = r.empty() ? QStringLiteral("The script engine did not start.") : r.front().Error;
            return false;
        }
    }
    return true;
}

void ScriptEngine::TrimStorage()
{
    if (m_reply.capacity() > protocol::kKeptStorage)
        m_reply = QByteArray();
    m_request->ClearAndTrim();
}

ScriptResult ScriptEngine::EndHelper(Wait why)
{
    // A helper that went down by itself says why in the way it ended.
    const int status = why == Wait::Failed && m_helper ? m_helper->Reap(std::chrono::milliseconds(500)) : -1;
    m_helper.reset();
    return Failure(why, status);
}

ScriptResult ScriptEngine::Failure(Wait why, int status) const
{
    ScriptResult r;
    switch (why) {
    case Wait::TimedOut:
        r.TimedOut = true;
        r.Error = TimeLimitMessage(m_timeLimit);
        r.ErrorNumber = errors::kTimedOut;
        break;
    case Wait::Interrupted:
        r.Error = InterruptedMessage();
        r.ErrorNumber = errors::kStopped;
        break;
    default: {
        const bool crashed = status != -1
                             && ((WIFEXITED(status) && WEXITSTATUS(status) == protocol::kExitCrashed)
                                 || (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL));
        const bool outOfMemory = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == protocol::kExitOutOfMemory;
        r.Error = crashed ? CrashMessage() : outOfMemory ? OutOfMemoryMessage(m_memoryLimitMb)
                                                         : MemoryLimitMessage(m_memoryLimitMb);
        r.ErrorNumber = errors::kEngineFailed;
        break;
    }
    }
    r.Description = r.Error;
    return r;
}

ScriptResult ScriptEngine::NotStarted(const QString& error) const
{
    if (m_interrupted.load())
        return Failure(Wait::Interrupted);
    ScriptResult r;
    r.Error = error;
    r.Description = error;
    r.ErrorNumber = errors::kEngineFailed;
    return r;
}

// Sends a message and collects its replies; a helper that misses the hard
// limit, is interrupted or goes away is ended and the last result says why.
std::vector<ScriptResult> ScriptEngine::Exchange(const QByteArray& message, std::size_t replies, bool stopAtFailure)
{
    std::vector<ScriptResult> results;
    Wait w = m_helper->Send(message, Clock::now() + kStartLimit, m_wakeFd, m_interrupted);
    while (w == Wait::Done && results.size() < replies) {
        w = m_helper->Receive(m_reply, Clock::now() + HardLimit(m_timeLimit), m_wakeFd, m_interrupted);
        if (w != Wait::Done)
            break;
        protocol::Reader reader(m_reply);
        ScriptResult r = reader.Result();
        if (!reader.Ok()) {
            w = Wait::Failed;
            break;
        }
        const bool failed = !r.Ok;
        results.push_back(std::move(r));
        if (failed && stopAtFailure)
            break;
    }
    if (w != Wait::Done)
        results.push_back(EndHelper(w));
    TrimStorage();
    return results;
}

// Sends a batch of rows and collects their results, which come several to a
// reply. The helper replies at least once per time limit while rows run, so
// each reply must come within the hard limit of the one before.
std::vector<ScriptResult> ScriptEngine::ExchangeRows(const QByteArray& message, std::size_t rows)
{
    std::vector<ScriptResult> results;
    results.reserve(rows);
    Wait w = m_helper->Send(message, Clock::now() + kStartLimit, m_wakeFd, m_interrupted);
    while (w == Wait::Done && results.size() < rows) {
        w = m_helper->Receive(m_reply, Clock::now() + HardLimit(m_timeLimit), m_wakeFd, m_interrupted);
        if (w != Wait::Done)
            break;
        protocol::Reader reader(m_reply);
        do
            results.push_back(reader.RowResult());
        while (reader.Ok() && !reader.AtEnd() && results.size() < rows);
        if (!reader.Ok() || !reader.AtEnd()) {
            results.pop_back();
            w = Wait::Failed;
        }
    }
    if (w != Wait::Done)
        results.push_back(EndHelper(w));
    TrimStorage();
    return results;
}

ScriptResult ScriptEngine::Run(const QByteArray& message, bool replay)
{
    if (m_interrupted.load())
        return Failure(Wait::Interrupted);
    QString error;
    if (!EnsureHelper(error))
        return NotStarted(error);
    if (replay)
        m_replay.push_back(message);
    std::vector<ScriptResult> results = Exchange(message, 1, true);
    return results.empty() ? Failure(Wait::Failed) : std::move(results.back());
}

void ScriptEngine::Reset()
{
    m_replay.clear();
    if (m_helper) {
        protocol::Writer w(protocol::Request::Reset);
        if (m_helper->Send(w.Message(), Clock::now() + kStartLimit, m_wakeFd, m_interrupted) != Wait::Done)
            m_helper.reset();
    }
}

ScriptResult ScriptEngine::AddCode(const QString& code)
{
    protocol::Writer w(protocol::Request::AddCode);
    w.Text(code);
    return Run(w.Message(), true);
}

ScriptResult ScriptEngine::Evaluate(const QString& text)
{
    protocol::Writer w(protocol::Request::Evaluate);
    w.Text(text);
    return Run(w.Message(), false);
}

ScriptResult ScriptEngine::Call(const QString& function, std::span<const double> arguments)
{
    protocol::Writer w(protocol::Request::Call);
    w.Text(function);
    w.Numbers(arguments);
    return Run(w.Message(), false);
}

std::vector<ScriptResult> ScriptEngine::CallEach(const QString& function, const QString& arrayName, std::size_t width,
                                                 std::span<const double> rows)
{
    const std::size_t count = width == 0 ? 0 : rows.size() / width;
    if (count == 0)
        return {};
    if (m_interrupted.load())
        return {Failure(Wait::Interrupted)};
    QString error;
    if (!EnsureHelper(error))
        return {NotStarted(error)};
    protocol::Writer w(protocol::Request::CallEach);
    w.Text(function);
    w.Text(arrayName);
    w.I64(static_cast<std::int64_t>(width));
    w.Numbers(rows.first(count * width));
    return Exchange(w.Message(), count, true);
}

std::vector<ScriptResult> ScriptEngine::CallRows(const QString& function, std::size_t width,
                                                 std::span<const double> rows)
{
    const std::size_t count = width == 0 ? 0 : rows.size() / width;
    return RunRows(count, [&](std::size_t first, std::size_t n) {
        protocol::Writer w(protocol::Request::CallRows);
        w.Text(function);
        w.I64(static_cast<std::int64_t>(width));
        w.U32(0);
        w.Numbers(rows.subspan(first * width, n * width));
        return w.Message();
    });
}

std::vector<ScriptResult> ScriptEngine::CallRows(const QString& function, std::size_t width, const QStringList& rows)
{
    const std::size_t count = width == 0 ? 0 : static_cast<std::size_t>(rows.size()) / width;
    return RunRows(count, [&](std::size_t first, std::size_t n) {
        protocol::Writer w(protocol::Request::CallRows);
        w.Text(function);
        w.I64(static_cast<std::int64_t>(width));
        w.U32(1);
        w.Texts(rows.mid(static_cast<qsizetype>(first * width), static_cast<qsizetype>(n * width)));
        return w.Message();
    });
}

// A helper ended in the middle of a batch (a row beyond the hard limit, or
// out of memory) leaves the failure after the last row it reported, yet the
// row at fault may be any after that one, since results come several to a
// reply. The rows not reported are then run again one at a time, up to the
// one that ends the helper again, so the failure stands at its own row.
std::vector<ScriptResult> ScriptEngine::RunRows(std::size_t count,
                                                const std::function<QByteArray(std::size_t, std::size_t)>& message)
{
    if (count == 0)
        return {};
    if (m_interrupted.load())
        return {Failure(Wait::Interrupted)};
    QString error;
    if (!EnsureHelper(error))
        return {NotStarted(error)};
    std::vector<ScriptResult> results = ExchangeRows(message(0, count), count);
    if (m_helper || m_interrupted.load() || results.size() == count)
        return results;
    results.pop_back();
    for (std::size_t at = results.size(); at < count; ++at) {
        if (!EnsureHelper(error)) {
            results.push_back(NotStarted(error));
            break;
        }
        std::vector<ScriptResult> one = ExchangeRows(message(at, 1), 1);
        results.push_back(std::move(one.back()));
        if (!m_helper)
            break;
    }
    return results;
}

namespace {

ScriptResult NoValues()
{
    ScriptResult r;
    r.Error = r.Description = QStringLiteral("The script engine gave no values.");
    r.ErrorNumber = errors::kEngineFailed;
    return r;
}

ScriptResult BadArity()
{
    ScriptResult r;
    r.Error = r.Description = QStringLiteral("A function takes 0 to 4 arguments.");
    r.ErrorNumber = errors::kRange;
    return r;
}

} // namespace

ScriptResult ScriptEngine::CallColumns(const QString& function, int arity, const double* const* args, double* out,
                                       std::size_t rows)
{
    if (m_interrupted.load())
        return Failure(Wait::Interrupted);
    if (arity < 0 || arity > 4)
        return BadArity();
    QString error;
    if (!EnsureHelper(error))
        return NotStarted(error);
    protocol::Writer& w = *m_request;
    w.Restart(protocol::Request::CallColumns);
    w.Text(function);
    w.I64(arity);
    w.I64(static_cast<std::int64_t>(rows));
    w.Columns(args, arity, rows);
    Wait wait = m_helper->Send(w.Message(), Clock::now() + kStartLimit, m_wakeFd, m_interrupted);
    if (wait == Wait::Done)
        wait = m_helper->Receive(m_reply, Clock::now() + HardLimit(m_timeLimit), m_wakeFd, m_interrupted);
    if (wait == Wait::Done) {
        // Every argument went out before the result comes in: out may be
        // the storage of the first argument.
        protocol::Reader reader(m_reply);
        ScriptResult r = reader.Result();
        const std::size_t values = reader.NumbersTo(out, r.Ok ? rows : 0);
        if (reader.Ok()) {
            TrimStorage();
            return r.Ok && values != rows ? NoValues() : r;
        }
        wait = Wait::Failed;
    }
    ScriptResult failed = EndHelper(wait);
    TrimStorage();
    return failed;
}

std::vector<ScriptResult> ScriptEngine::CallColumnsMany(std::span<const ColumnsCall> calls)
{
    StartColumnsMany(calls);
    return FinishColumnsMany();
}

void ScriptEngine::StartColumnsMany(std::span<const ColumnsCall> calls)
{
    m_started = calls;
    m_startedSent = false;
    m_startedResults.clear();
    if (calls.empty())
        return;
    if (m_interrupted.load()) {
        m_startedResults.push_back(Failure(Wait::Interrupted));
        return;
    }
    for (const ColumnsCall& c : calls)
        if (c.Arity < 0 || c.Arity > 4) {
            m_startedResults.push_back(BadArity());
            return;
        }
    QString error;
    if (!EnsureHelper(error)) {
        m_startedResults.push_back(NotStarted(error));
        return;
    }
    // Every argument is in the message before any result is written: a
    // call's output may be the storage of its first argument.
    protocol::Writer& w = *m_request;
    w.Restart(protocol::Request::CallColumnsMany);
    w.I64(static_cast<std::int64_t>(calls.size()));
    for (const ColumnsCall& c : calls) {
        w.Text(c.Function);
        w.I64(c.Arity);
        w.I64(static_cast<std::int64_t>(c.Rows));
        w.Columns(c.Args, c.Arity, c.Rows);
    }
    m_startedWait = m_helper->Send(w.Message(), Clock::now() + kStartLimit, m_wakeFd, m_interrupted);
    m_startedSent = true;
}

std::vector<ScriptResult> ScriptEngine::FinishColumnsMany()
{
    const std::span<const ColumnsCall> calls = std::exchange(m_started, {});
    if (!m_startedSent)
        return std::exchange(m_startedResults, {});
    m_startedSent = false;
    std::vector<ScriptResult> results;
    results.reserve(calls.size());
    Wait wait = m_startedWait;
    bool failed = false;
    // The results come several to a reply; the helper replies at least once
    // per time limit while calls run.
    while (wait == Wait::Done && !failed && results.size() < calls.size()) {
        wait = m_helper->Receive(m_reply, Clock::now() + HardLimit(m_timeLimit), m_wakeFd, m_interrupted);
        if (wait != Wait::Done)
            break;
        protocol::Reader reader(m_reply);
        do {
            const ColumnsCall& c = calls[results.size()];
            ScriptResult r = reader.Result();
            // The values go straight to the call's output.
            const std::size_t values = reader.NumbersTo(c.Out, r.Ok ? c.Rows : 0);
            if (!reader.Ok()) {
                wait = Wait::Failed;
                break;
            }
            if (r.Ok && values != c.Rows)
                r = NoValues();
            failed = !r.Ok;
            results.push_back(std::move(r));
        } while (!failed && !reader.AtEnd() && results.size() < calls.size());
        if (wait == Wait::Done && !reader.AtEnd())
            wait = Wait::Failed;
    }
    TrimStorage();
    if (wait == Wait::Done)
        return results;
    ScriptResult ended = EndHelper(wait);
    // A helper ended in the middle (a call beyond the hard limit, or out of
    // memory) may have done calls it had not reported yet: they run again one
    // at a time, up to the one that fails, so the failure stands at its own
    // call. Their arguments are untouched: outputs are written only when
    // reported.
    if (wait == Wait::Interrupted || m_interrupted.load() || results.size() + 1 >= calls.size()) {
        results.push_back(std::move(ended));
        return results;
    }
    for (std::size_t k = results.size(); k < calls.size(); ++k) {
        const ColumnsCall& c = calls[k];
        results.push_back(CallColumns(c.Function, c.Arity, c.Args, c.Out, c.Rows));
        if (!results.back().Ok)
            break;
    }
    return results;
}

void ScriptEngine::SetGlobalArray(const QString& name, std::span<const double> values)
{
    protocol::Writer w(protocol::Request::SetArray);
    w.Text(name);
    w.Numbers(values);
    QString error;
    if (!m_interrupted.load() && EnsureHelper(error)
        && m_helper->Send(w.Message(), Clock::now() + kStartLimit, m_wakeFd, m_interrupted) != Wait::Done)
        m_helper.reset();
}

void ScriptEngine::SetGlobalNumber(const QString& name, double value)
{
    protocol::Writer w(protocol::Request::SetNumber);
    w.Text(name);
    w.F64(value);
    QString error;
    if (!m_interrupted.load() && EnsureHelper(error)
        && m_helper->Send(w.Message(), Clock::now() + kStartLimit, m_wakeFd, m_interrupted) != Wait::Done)
        m_helper.reset();
}

} // namespace script
