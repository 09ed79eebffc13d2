#pragma once
#include "ScriptResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace script::protocol {

// The messages between ScriptEngine and its helper process, over one stream
// socket. Every message is a 32-bit length and a body; a body starts with its
// request kind. Only requests that run script code get replies, so state
// changes (time limit, globals) cost no round trip.
enum class Request : std::uint32_t {
    SetTimeLimit = 1, // i64 milliseconds
    Reset = 2,
    AddCode = 3,          // text                               -> one reply
    Evaluate = 4,         // text                               -> one reply
    Call = 5,             // function, numbers                  -> one reply
    SetArray = 6,         // name, numbers
    SetNumber = 7,        // name, number
    CallEach = 8,         // function, array name, width, numbers -> one reply per row, up to the first failure
    CallColumns = 9,      // function, arity, rows, numbers (arity columns of rows) -> one reply and rows numbers
    CallColumnsMany = 10, // count, then count x (function, arity, rows, numbers) -> per call one reply and
                          // rows numbers, up to the first failure
    CallRows = 11,        // function, width, texts flag, numbers or texts -> every row called; replies of row
                          // results (Writer::RowResult), together one per row
};

// How often a batch of rows (CallRows) reports the rows done so far: the
// helper sends what it has once this long has passed since its last reply, so
// the program hears from it at least once per row's time limit (plus this)
// however slow the rows are, and a fast batch costs one reply in all.
inline std::chrono::milliseconds RowReplyInterval(std::chrono::milliseconds limit)
{
    return std::clamp(limit / 8, std::chrono::milliseconds(1), std::chrono::milliseconds(100));
}

// The name of the helper executable, installed beside the program.
inline constexpr const char* kHelperName = "Mrvn5Script";
// How the helper ends when a script brings it down, so that the program can
// tell the user which it was: memory beyond its limit, or a crash of the
// script engine (a script that nests too deeply, for one).
inline constexpr int kExitOutOfMemory = 86;
inline constexpr int kExitCrashed = 87;
// The largest message either side accepts (a batch of records is far smaller).
inline constexpr std::uint32_t kMaxMessage = 256u << 20;

// The most storage either side keeps for the next message: the storage of a
// larger one is let go once it is done with, so one large batch does not
// hold its memory for as long as the process lives.
inline constexpr qsizetype kKeptStorage = qsizetype{1} << 20;

// The flags of a number sent bare by Writer::RowResult (Ok, IsNumber, Number
// kind); a full result always carries text after its number.
inline constexpr std::uint32_t kBareNumber = 1u | 4u | (static_cast<unsigned>(ValueKind::Number) << 8) | (1u << 16);

// Builds a message in place: the body follows room for its length, which
// Message() fills in, so a message is framed without a copy. Restart and
// Clear keep the storage, so a writer kept between messages allocates only
// when a message is larger than any before it.
class Writer {
public:
    explicit Writer(Request kind) { Restart(kind); }
    Writer() { Clear(); }
    // Starts a new message of that kind.
    void Restart(Request kind)
    {
        Clear();
        U32(static_cast<std::uint32_t>(kind));
    }
    void U32(std::uint32_t v) { Raw(&v, sizeof v); }
    void I64(std::int64_t v) { Raw(&v, sizeof v); }
    void F64(double v) { Raw(&v, sizeof v); }
    void Text(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        U32(static_cast<std::uint32_t>(utf8.size()));
        m_message.append(utf8);
    }
    void Texts(const QStringList& values)
    {
        I64(static_cast<std::int64_t>(values.size()));
        for (const QString& v : values)
            Text(v);
    }
    void Numbers(std::span<const double> values)
    {
        I64(static_cast<std::int64_t>(values.size()));
        Raw(values.data(), values.size_bytes());
    }
    // One list of numbers made of `count` columns of `rows` numbers each,
    // column after column.
    void Columns(const double* const* columns, int count, std::size_t rows)
    {
        I64(static_cast<std::int64_t>(static_cast<std::size_t>(std::max(count, 0)) * rows));
        for (int j = 0; j < count; ++j)
            Raw(columns[j], rows * sizeof(double));
    }
    void Result(const ScriptResult& r)
    {
        U32((r.Ok ? 1u : 0u) | (r.TimedOut ? 2u : 0u) | (r.IsNumber ? 4u : 0u) | (static_cast<unsigned>(r.Kind) << 8));
        F64(r.Number);
        Text(r.Text);
        Text(r.Error);
        I64(r.Line);
        I64(r.ErrorNumber);
        Text(r.Description);
    }
    // A row's result in as little room as it takes: a number only as its
    // flags and value (its text is not sent), anything else in full.
    void RowResult(const ScriptResult& r)
    {
        if (r.Ok && r.Kind == ValueKind::Number && r.IsNumber) {
            U32(kBareNumber);
            F64(r.Number);
        } else {
            Result(r);
        }
    }
    bool Empty() const { return m_message.size() == kLengthBytes; }
    void Clear()
    {
        // Shrinking keeps the capacity; a fresh array gets the room for the
        // length.
        m_message.resize(kLengthBytes);
    }
    // Clears the message and lets its storage go when it is larger than a
    // writer keeps (kKeptStorage).
    void ClearAndTrim()
    {
        if (m_message.capacity() > kKeptStorage)
            m_message = QByteArray();
        Clear();
    }
    // The framed message: length, then body. Valid until the writer changes.
    const QByteArray& Message()
    {
        const auto n = static_cast<std::uint32_t>(m_message.size() - kLengthBytes);
        std::memcpy(m_message.data(), &n, sizeof n);
        return m_message;
    }

private:
    static constexpr qsizetype kLengthBytes = sizeof(std::uint32_t);
    void Raw(const void* p, std::size_t n) { m_message.append(static_cast<const char*>(p), static_cast<qsizetype>(n)); }
    QByteArray m_message;
};

// Reads a body; every read checks the remaining length, and a short or
// malformed body makes Ok() false.
class Reader {
public:
    explicit Reader(QByteArrayView body) : m_body(body) {}
    bool Ok() const { return m_ok; }
    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        Raw(&v, sizeof v);
        return v;
    }
    std::int64_t I64()
    {
        std::int64_t v = 0;
        Raw(&v, sizeof v);
        return v;
    }
    double F64()
    {
        double v = 0;
        Raw(&v, sizeof v);
        return v;
    }
    QString Text()
    {
        const std::uint32_t n = U32();
        if (!m_ok || n > Remaining())
            return Fail(), QString();
        const QString s = QString::fromUtf8(m_body.constData() + m_at, static_cast<qsizetype>(n));
        m_at += n;
        return s;
    }
    QStringList Texts()
    {
        const std::int64_t n = I64();
        // Every text takes at least its length.
        if (!m_ok || n < 0 || static_cast<std::uint64_t>(n) > Remaining() / sizeof(std::uint32_t))
            return Fail(), QStringList();
        QStringList v;
        v.reserve(static_cast<qsizetype>(n));
        for (std::int64_t i = 0; i < n && m_ok; ++i)
            v.append(Text());
        return v;
    }
    std::vector<double> Numbers()
    {
        const std::int64_t n = I64();
        if (!m_ok || n < 0 || static_cast<std::uint64_t>(n) > Remaining() / sizeof(double))
            return Fail(), std::vector<double>();
        std::vector<double> v(static_cast<std::size_t>(n));
        Raw(v.data(), v.size() * sizeof(double));
        return v;
    }
    // A list of numbers copied straight to `out` when it holds `expected`
    // of them, and passed over when it holds another number of them. Gives
    // how many it held (0 when the body is malformed, which makes Ok() false).
    std::size_t NumbersTo(double* out, std::size_t expected)
    {
        const std::size_t n = NumberCount();
        if (!m_ok)
            return 0;
        if (n == expected && n > 0)
            std::memcpy(out, m_body.constData() + m_at, n * sizeof(double));
        m_at += n * sizeof(double);
        return n;
    }
    // A list of numbers as the bytes where they stand in the body, which
    // need not be aligned for doubles: copy them before reading them as
    // numbers.
    QByteArrayView NumberBytes()
    {
        const std::size_t n = NumberCount();
        if (!m_ok)
            return {};
        const QByteArrayView bytes(m_body.constData() + m_at, static_cast<qsizetype>(n * sizeof(double)));
        m_at += n * sizeof(double);
        return bytes;
    }
    bool AtEnd() const { return m_at >= static_cast<std::size_t>(m_body.size()); }
    ScriptResult RowResult()
    {
        const std::uint32_t flags = U32();
        if (flags != kBareNumber)
            return Result(flags);
        ScriptResult r;
        r.Ok = r.IsNumber = true;
        r.Kind = ValueKind::Number;
        r.Number = F64();
        return r;
    }
    ScriptResult Result() { return Result(U32()); }

private:
    ScriptResult Result(std::uint32_t flags)
    {
        ScriptResult r;
        r.Ok = flags & 1u;
        r.TimedOut = flags & 2u;
        r.IsNumber = flags & 4u;
        const unsigned kind = (flags >> 8) & 0xFFu;
        r.Kind = kind <= static_cast<unsigned>(ValueKind::Object) ? static_cast<ValueKind>(kind) : ValueKind::Object;
        r.Number = F64();
        r.Text = Text();
        r.Error = Text();
        r.Line = static_cast<int>(I64());
        r.ErrorNumber = static_cast<long>(I64());
        r.Description = Text();
        return r;
    }

    std::size_t NumberCount()
    {
        const std::int64_t n = I64();
        if (!m_ok || n < 0 || static_cast<std::uint64_t>(n) > Remaining() / sizeof(double))
            return Fail(), 0;
        return static_cast<std::size_t>(n);
    }
    std::size_t Remaining() const { return static_cast<std::size_t>(m_body.size()) - m_at; }
    void Fail() { m_ok = false; }
    void Raw(void* p, std::size_t n)
    {
        if (!m_ok || n > Remaining())
            return Fail();
        if (n == 0)
            return; // an empty list has no storage to copy into
        std::memcpy(p, m_body.constData() + m_at, n);
        m_at += n;
    }
    QByteArrayView m_body;
    std::size_t m_at = 0;
    bool m_ok = true;
};

} // namespace script::protocol
