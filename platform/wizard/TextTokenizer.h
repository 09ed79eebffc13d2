#pragma once
// The tokenizer of delimited text files shared by the data-file reader of
// the wizards and the record readers of data selection: cells split by the
// separator (runs of blanks for ' '), RFC 4180 quoting (separators and line
// breaks inside quotes, "" for a quote), blanks around unquoted cells
// trimmed, lines starting with "#" skipped as comments, blank lines
// skipped. The bytes are UTF-8; a file in UTF-16 is turned into UTF-8 block
// by block.
#include "interfaces/MrvnError.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wizard::text {

inline constexpr long kReadError = 5001;
inline constexpr const char* kSource = "MRVN5RunWizard.DataFileReader";
inline constexpr qint64 kBlockSize = 1 << 20;       // bytes read at a time
inline constexpr std::size_t kMaxCellBytes = 1 << 20; // longer is an unclosed quote, not data
// The most cells a record may hold.
inline constexpr std::size_t kMaxCells = 100000;

[[noreturn]] inline void Fail(long number, const QString& message)
{
    throw MrvnError(number, kSource, message.toStdString());
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// ---------------------------------------------------------------------------
// Where the bytes come from: UTF-8 blocks, read again from the start on Rewind.

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next block; empty at the end.
    virtual std::string_view Next() = 0;
    virtual void Rewind() = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    std::string_view Next() override
    {
        if (m_done)
            return {};
        m_done = true;
        return m_bytes;
    }
    void Rewind() override { m_done = false; }

private:
    std::string_view m_bytes;
    bool m_done = false;
};

enum class FileEncoding {
    Utf8,
    Utf16LE,
    Utf16BE
};

class FileSource final : public ByteSource {
public:
    FileSource(const QString& path, FileEncoding encoding, qint64 skip)
        : m_file(path)
        , m_encoding(encoding)
        , m_skip(skip)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            Fail(kReadError, QStringLiteral("The file \"%1\" cannot be read.").arg(path));
        Rewind();
    }
    std::string_view Next() override
    {
        for (;;) {
            m_raw.resize(kBlockSize);
            const qint64 got = m_file.read(m_raw.data(), kBlockSize);
            if (got < 0)
                Fail(kReadError, QStringLiteral("The file \"%1\" cannot be read.").arg(m_file.fileName()));
            if (got == 0)
                return {};
            m_raw.resize(got);
            if (m_encoding == FileEncoding::Utf8)
                return {m_raw.constData(), static_cast<std::size_t>(m_raw.size())};
            m_converted = QString(m_decoder.decode(m_raw)).toUtf8();
            if (!m_converted.isEmpty())
                return {m_converted.constData(), static_cast<std::size_t>(m_converted.size())};
        }
    }
    void Rewind() override
    {
        m_file.seek(m_skip);
        m_decoder =
            QStringDecoder(m_encoding == FileEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
    }

private:
    QFile m_file;
    FileEncoding m_encoding;
    qint64 m_skip;
    QByteArray m_raw;
    QByteArray m_converted;
    QStringDecoder m_decoder;
};

// ---------------------------------------------------------------------------
// Records: cells split by the separator, with RFC 4180 quoting.

struct Record {
    std::string Bytes;               // the cells one after another
    std::vector<std::uint32_t> Ends; // where each cell ends in Bytes
    qint64 Line = 0;                 // the line the record starts on

    std::size_t Count() const { return Ends.size(); }
    std::string_view Cell(std::size_t i) const
    {
        const std::uint32_t begin = i == 0 ? 0 : Ends[i - 1];
        return std::string_view(Bytes).substr(begin, Ends[i] - begin);
    }
};

class Tokenizer final {
public:
    // lenient: a damaged end (detection looks at a cut sample) ends the records
    // instead of raising.
    Tokenizer(ByteSource& source, char separator, bool lenient = false)
        : m_source(source)
        , m_separator(separator)
        , m_lenient(lenient)
    {}

    qint64 CommentLines() const { return m_comments; }
    // Bytes consumed so far (of the UTF-8 text).
    qint64 Consumed() const { return m_consumed; }

    // The next record with some content; false at the end.
    bool Next(Record& record)
    {
        for (;;) {
            const int ch = Get();
            if (ch < 0)
                return false;
            if (ch == '#') {
                ++m_comments;
                SkipLine();
                continue;
            }
            record.Bytes.clear();
            record.Ends.clear();
            record.Line = m_line;
            if (ReadRecord(ch, record))
                return true;
            if (m_stopped)
                return false;
        }
    }

private:
    int Get()
    {
        if (m_pos >= m_block.size()) {
            if (m_end)
                return -1;
            m_block = m_source.Next();
            m_pos = 0;
            if (m_block.empty()) {
                m_end = true;
                return -1;
            }
        }
        ++m_consumed;
        return static_cast<unsigned char>(m_block[m_pos++]);
    }
    int Peek()
    {
        const int ch = Get();
        if (ch >= 0) {
            --m_pos;
            --m_consumed;
        }
        return ch;
    }
    void EndOfLine(int ch)
    {
        if (ch == '\r' && Peek() == '\n')
            Get();
        ++m_line;
    }
    void SkipLine()
    {
        for (int ch = Get(); ch >= 0; ch = Get()) {
            if (ch == '\n' || ch == '\r') {
                EndOfLine(ch);
                return;
            }
        }
    }
    [[noreturn]] void Refuse(const QString& message) { Fail(kReadError + 4, message); }

    // Reads one record from its first byte; false for a blank line.
    bool ReadRecord(int ch, Record& record)
    {
        const bool blanks = m_separator == ' ';
        std::size_t cellStart = 0;
        bool quoted = false;    // inside quotes
        bool wasQuoted = false; // the cell began with a quote
        bool content = false;   // the line holds more than blanks
        auto finishCell = [&](bool force) {
            std::string& b = record.Bytes;
            if (!wasQuoted)
                while (b.size() > cellStart && IsBlank(b.back()))
                    b.pop_back();
            if (blanks && !force && b.size() == cellStart && !wasQuoted)
                return; // runs of blanks are one separator
            if (record.Ends.size() >= kMaxCells)
                Refuse(QStringLiteral("Line %1 has more than %2 values: files of more columns are not read.")
                           .arg(record.Line)
                           .arg(kMaxCells));
            record.Ends.push_back(static_cast<std::uint32_t>(b.size()));
            cellStart = b.size();
            wasQuoted = false;
        };
        for (;; ch = Get()) {
            if (ch == 0) {
                if (m_lenient) {
                    m_stopped = true;
                    return false;
                }
                Refuse(QStringLiteral("Line %1 holds a zero byte: the file is not a text file.").arg(m_line));
            }
            if (quoted) {
                if (ch < 0) {
                    if (m_lenient) {
                        m_stopped = true;
                        return false;
                    }
                    Refuse(QStringLiteral("Line %1: a value in quotes has no closing quote.").arg(record.Line));
                }
                if (ch == '"') {
                    if (Peek() == '"') {
                        Get();
                        record.Bytes.push_back('"');
                    } else {
                        quoted = false;
                    }
                } else {
                    record.Bytes.push_back(static_cast<char>(ch));
                    if (ch == '\r' && Peek() == '\n')
                        record.Bytes.push_back(static_cast<char>(Get()));
                    if (ch == '\n' || ch == '\r')
                        ++m_line;
                }
                if (record.Bytes.size() - cellStart > kMaxCellBytes) {
                    if (m_lenient) {
                        m_stopped = true;
                        return false;
                    }
                    Refuse(
                        QStringLiteral("Line %1: a value in quotes runs on for more than a megabyte; a closing quote "
                                       "is missing.")
                            .arg(record.Line));
                }
                continue;
            }
            if (ch < 0 || ch == '\n' || ch == '\r') {
                if (!content && record.Ends.empty())
                    record.Bytes.clear();
                if (content)
                    finishCell(!blanks);
                if (ch >= 0)
                    EndOfLine(ch);
                return content;
            }
            if (ch == m_separator && !blanks) {
                content = true;
                finishCell(true);
                continue;
            }
            if (blanks && ch == ' ') {
                finishCell(false);
                continue;
            }
            if (ch == '"' && record.Bytes.size() == cellStart && !wasQuoted) {
                quoted = true;
                wasQuoted = true;
                content = true;
                continue;
            }
            if (record.Bytes.size() == cellStart && !wasQuoted && IsBlank(static_cast<char>(ch)))
                continue; // leading blanks
            content = true;
            record.Bytes.push_back(static_cast<char>(ch));
            if (record.Bytes.size() - cellStart > kMaxCellBytes)
                Refuse(QStringLiteral("Line %1 holds a value of more than a megabyte.").arg(record.Line));
        }
    }

    ByteSource& m_source;
    char m_separator;
    bool m_lenient;
    std::string_view m_block;
    std::size_t m_pos = 0;
    bool m_end = false;
    bool m_stopped = false;
    qint64 m_line = 1;
    qint64 m_comments = 0;
    qint64 m_consumed = 0;
};


// How a text file is encoded, from its first bytes.
struct TextFileFormat {
    FileEncoding Encoding = FileEncoding::Utf8;
    qint64 Skip = 0; // the byte-order mark
    qint64 Size = 0; // of the file, in bytes
    QString Name() const;
};
// The byte-order mark names the encoding; without one, a text of mostly
// ASCII in UTF-16 shows zero bytes at every other place. Raises MrvnError
// when the file cannot be read or is not text.
TextFileFormat DetectTextFile(const QString& path);

// A record's cells as text: UTF-8, or Latin-1 when the bytes are no UTF-8.
QStringList CellsOf(const Record& record);

} // namespace wizard::text
