// The script helper: runs user scripts for ScriptEngine in a process of its
// own, so that a time limit and a memory limit hold whatever a script does.
// It reads requests on its standard input and writes replies to its standard
// output (one socket, see ScriptProtocol.h) and ends when the socket closes
// or its parent goes.
#include "platform/script/ScriptHost.h"
#include "platform/script/ScriptProtocol.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <exception>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

namespace protocol = script::protocol;

// The bytes read from the program and not yet taken as messages. A read
// takes whatever has arrived, so a message usually costs one read, length
// and body together; the storage stays for the next message.
struct Input {
    QByteArray Bytes;
    qsizetype At = 0, End = 0;
};

// Until `wanted` bytes wait in the input.
bool Fill(Input& in, qsizetype wanted)
{
    if (in.End - in.At >= wanted)
        return true;
    if (in.At == in.End && in.Bytes.size() > protocol::kKeptStorage) {
        // Nothing waits: the storage of a large message goes.
        in.Bytes = QByteArray();
        in.At = in.End = 0;
    }
    if (in.At > 0) {
        // What is left moves to the front.
        std::memmove(in.Bytes.data(), in.Bytes.constData() + in.At, static_cast<std::size_t>(in.End - in.At));
        in.End -= in.At;
        in.At = 0;
    }
    if (in.Bytes.size() < wanted)
        in.Bytes.resize(std::max<qsizetype>(wanted, 64 * 1024));
    while (in.End < wanted) {
        const ssize_t n = ::read(0, in.Bytes.data() + in.End, static_cast<std::size_t>(in.Bytes.size() - in.End));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        in.End += n;
    }
    return true;
}

// The next message's body, in place in the input (valid until the next read).
bool ReadMessage(Input& in, QByteArrayView& body)
{
    std::uint32_t length = 0;
    if (!Fill(in, sizeof length))
        return false;
    std::memcpy(&length, in.Bytes.constData() + in.At, sizeof length);
    if (length > protocol::kMaxMessage || !Fill(in, static_cast<qsizetype>(sizeof length + length)))
        return false;
    body = QByteArrayView(in.Bytes.constData() + in.At + sizeof length, static_cast<qsizetype>(length));
    in.At += static_cast<qsizetype>(sizeof length + length);
    if (in.At == in.End)
        in.At = in.End = 0;
    return true;
}

void WriteMessage(const QByteArray& message)
{
    qsizetype done = 0;
    while (done < message.size()) {
        const ssize_t n = ::write(1, message.constData() + done, static_cast<std::size_t>(message.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(0);
        done += n;
    }
}

void Reply(const script::ScriptResult& result)
{
    protocol::Writer w;
    w.Result(result);
    WriteMessage(w.Message());
}

// The results of a batch's calls gathered into `reply`: sent together when
// the calls are quick, and whenever a reply interval (RowReplyInterval of
// the time limit) has passed since the last was sent, so that the program
// sees the batch go on.
class BatchReply {
public:
    BatchReply(protocol::Writer& reply, std::chrono::milliseconds timeLimit)
        : m_reply(reply)
        , m_every(protocol::RowReplyInterval(timeLimit))
    {
        m_reply.Clear();
    }
    // After a call's results were added: sends them when the interval passed.
    void Added()
    {
        const Clock::time_point now = Clock::now();
        if (now - m_last >= m_every) {
            WriteMessage(m_reply.Message());
            m_reply.Clear();
            m_last = now;
        }
    }
    // Sends what is left once the batch is done.
    void Finish()
    {
        if (!m_reply.Empty())
            WriteMessage(m_reply.Message());
    }

private:
    using Clock = std::chrono::steady_clock;
    protocol::Writer& m_reply;
    const std::chrono::milliseconds m_every;
    Clock::time_point m_last = Clock::now();
};

// The address space the process may use (0: no cap), for the crash handler.
volatile unsigned long long g_capBytes = 0;
// Set once the cap refused a mapping: the script engine gives up on a
// refused reservation by faulting on purpose, with most of the cap unused
// (a script that asks for a gigabyte at once).
volatile std::sig_atomic_t g_mappingRefused = 0;

} // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(MRVN_ADDRESS_SANITIZER)
// The process's mappings go through here (the script engine's heap among
// them), so that a mapping the memory cap refused is known when the engine
// then faults. Named by their symbols: the system headers may rename mmap.
// (Not under the address sanitizer, which watches the mappings itself.)
extern "C" void* MrvnTrackedMmap(void* address, std::size_t length, int protection, int flags, int fd,
                                 off_t offset) __asm__("mmap");
extern "C" void* MrvnTrackedMmap64(void* address, std::size_t length, int protection, int flags, int fd,
                                   off_t offset) __asm__("mmap64");

extern "C" void* MrvnTrackedMmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    const long mapped = ::syscall(SYS_mmap, address, length, protection, flags, fd, offset);
    if (mapped == -1) {
        if (errno == ENOMEM)
            g_mappingRefused = 1;
        return reinterpret_cast<void*>(-1); // MAP_FAILED
    }
    return reinterpret_cast<void*>(mapped);
}

extern "C" void* MrvnTrackedMmap64(void* address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    return MrvnTrackedMmap(address, length, protection, flags, fd, offset);
}
#endif

namespace {

// The address space in use now, read in a way a signal handler may: no
// allocation, only system calls.
unsigned long long AddressSpaceInUse()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long long pages = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + static_cast<unsigned long long>(text[i] - '0');
    return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

// Out of memory when the cap refused a mapping or what the process holds is
// near its cap: an allocation the cap refused can bring the script engine
// down in many ways.
[[noreturn]] void EndForFault()
{
    const unsigned long long cap = g_capBytes;
    const unsigned long long margin = 64ull << 20;
    if (cap != 0 && (g_mappingRefused != 0 || AddressSpaceInUse() + margin >= cap))
        ::_exit(protocol::kExitOutOfMemory);
    ::_exit(protocol::kExitCrashed);
}

void OnFault(int, siginfo_t*, void*) { EndForFault(); }

// The helper ends with a code that says why when the script engine faults
// (on a stack of its own: the fault may be the stack running out) or runs
// out of memory.
void EndWithReasons()
{
    static char faultStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP})
        ::sigaction(signal, &action, nullptr);
    std::set_new_handler([] { ::_exit(protocol::kExitOutOfMemory); });
    std::set_terminate([] {
        if (const std::exception_ptr error = std::current_exception()) {
            try {
                std::rethrow_exception(error);
            } catch (const std::bad_alloc&) {
                ::_exit(protocol::kExitOutOfMemory);
            } catch (...) {
            }
        }
        EndForFault();
    });
}

// Caps the address space at what the process uses now plus the allowance,
// so the limit means the same with or without instrumentation that reserves
// large ranges up front.
void LimitMemory(unsigned long long megabytes)
{
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const unsigned long long used = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(used + (megabytes << 20));
    if (::setrlimit(RLIMIT_AS, &limit) == 0)
        g_capBytes = used + (megabytes << 20);
    // A script that runs out of memory must not leave a core dump behind.
    rlimit none{};
    ::setrlimit(RLIMIT_CORE, &none);
}

unsigned long long Argument(int argc, char** argv, const char* name, unsigned long long fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return std::strtoull(argv[i + 1], nullptr, 10);
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // Ends with the program that started it, even in the middle of a script.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return 0;
    const unsigned long long memoryMb = Argument(argc, argv, "--memory-mb", 1024);
    const auto timeLimit = std::chrono::milliseconds(Argument(argc, argv, "--time-limit-ms", 10000));

    EndWithReasons();
    QCoreApplication app(argc, argv);
    script::ScriptHost host(timeLimit);
    LimitMemory(memoryMb);
    WriteMessage(protocol::Writer().Message());

    Input input;
    QByteArrayView body;
    // Kept from one request to the next, to reuse their storage: the results
    // of a call over a block of records, the calls of a batch, a reply.
    std::vector<double> columns;
    struct ColumnsCall {
        QString Function;
        std::int64_t Arity = 0, Rows = 0;
        QByteArrayView Values; // in place in the request
    };
    std::vector<ColumnsCall> calls;
    protocol::Writer reply;
    while (ReadMessage(input, body)) {
        // A mapping refused for an earlier request that the engine took in
        // its stride says nothing of a fault in this one.
        g_mappingRefused = 0;
        protocol::Reader in(body);
        const auto kind = static_cast<protocol::Request>(in.U32());
        switch (kind) {
        case protocol::Request::SetTimeLimit: host.SetTimeLimit(std::chrono::milliseconds(in.I64())); break;
        case protocol::Request::Reset: host.Reset(); break;
        case protocol::Request::AddCode: Reply(host.AddCode(in.Text())); break;
        case protocol::Request::Evaluate: Reply(host.Evaluate(in.Text())); break;
        case protocol::Request::Call: {
            const QString function = in.Text();
            const std::vector<double> arguments = in.Numbers();
            Reply(host.Call(function, arguments));
            break;
        }
        case protocol::Request::SetArray: {
            const QString name = in.Text();
            const std::vector<double> values = in.Numbers();
            if (in.Ok())
                host.SetGlobalArray(name, values);
            break;
        }
        case protocol::Request::SetNumber: {
            const QString name = in.Text();
            const double value = in.F64();
            if (in.Ok())
                host.SetGlobalNumber(name, value);
            break;
        }
        case protocol::Request::CallColumns: {
            const QString function = in.Text();
            const std::int64_t arity = in.I64();
            const std::int64_t rows = in.I64();
            const QByteArrayView values = in.NumberBytes();
            if (!in.Ok() || arity < 0 || arity > 4 || rows < 0)
                return 2;
            const script::ScriptResult r =
                host.CallColumns(function, static_cast<int>(arity), static_cast<std::size_t>(rows), values, columns);
            reply.Clear();
            reply.Result(r);
            reply.Numbers(columns);
            WriteMessage(reply.Message());
            break;
        }
        case protocol::Request::CallColumnsMany: {
            // Read in full first: a malformed batch runs nothing.
            // Every call takes at least its name's length and three counts.
            constexpr std::size_t kLeastCall = sizeof(std::uint32_t) + 3 * sizeof(std::int64_t);
            const std::int64_t count = in.I64();
            if (!in.Ok() || count < 0
                || static_cast<std::uint64_t>(count) > static_cast<std::size_t>(body.size()) / kLeastCall)
                return 2;
            calls.resize(static_cast<std::size_t>(count));
            for (ColumnsCall& c : calls) {
                c.Function = in.Text();
                c.Arity = in.I64();
                c.Rows = in.I64();
                c.Values = in.NumberBytes();
                if (!in.Ok() || c.Arity < 0 || c.Arity > 4 || c.Rows < 0)
                    return 2;
            }
            // The results go back together, in one reply when the calls are
            // quick (see RowReplyInterval).
            BatchReply batch(reply, host.TimeLimit());
            for (const ColumnsCall& c : calls) {
                const script::ScriptResult r = host.CallColumns(c.Function, static_cast<int>(c.Arity),
                                                                static_cast<std::size_t>(c.Rows), c.Values, columns);
                reply.Result(r);
                reply.Numbers(columns);
                if (!r.Ok)
                    break;
                batch.Added();
            }
            batch.Finish();
            break;
        }
        case protocol::Request::CallEach: {
            const QString function = in.Text();
            const QString array = in.Text();
            const std::int64_t width = in.I64();
            const std::vector<double> rows = in.Numbers();
            if (!in.Ok() || width <= 0)
                return 2;
            const std::span<const double> all(rows);
            for (std::size_t at = 0; at + static_cast<std::size_t>(width) <= rows.size();
                 at += static_cast<std::size_t>(width)) {
                host.SetGlobalArray(array, all.subspan(at, static_cast<std::size_t>(width)));
                const script::ScriptResult r = host.Call(function);
                Reply(r);
                if (!r.Ok)
                    break;
            }
            break;
        }
        case protocol::Request::CallRows: {
            // Every row is called, each under the time limit of its own: a
            // row that fails does not end the batch. The results go back
            // together, in one reply when the batch is quick.
            const QString function = in.Text();
            const std::int64_t width = in.I64();
            const bool texts = in.U32() != 0;
            const std::vector<double> numbers = texts ? std::vector<double>() : in.Numbers();
            const QStringList words = texts ? in.Texts() : QStringList();
            if (!in.Ok() || width <= 0)
                return 2;
            BatchReply batch(reply, host.TimeLimit());
            host.CallRows(function, static_cast<std::size_t>(width), numbers, texts ? &words : nullptr,
                          [&](const script::ScriptResult& r) {
                              reply.RowResult(r);
                              batch.Added();
                          });
            batch.Finish();
            break;
        }
        default: return 2;
        }
        // The storage of a large request or reply goes, so that it does not
        // count against the memory the next scripts may use.
        reply.ClearAndTrim();
        if (columns.capacity() * sizeof(double) > static_cast<std::size_t>(protocol::kKeptStorage))
            std::vector<double>().swap(columns);
        if (!in.Ok())
            return 2;
    }
    return 0;
}
