/*
 * Finds out how a text file is encoded and turns its records into lists of strings, streamed from
 * a file or taken from the start of a text in memory. TextRecordStream checks the separator,
 * detects the encoding and keeps a byte source, a tokenizer and one reused record in its State; a
 * call of Next fills that record and converts its cells. FirstTextRecord runs the same tokenizer
 * in lenient mode, so that a cut sample ends quietly.
 */
#include "platform/wizard/TextRecords.h"
#include "platform/wizard/TextTokenizer.h"

#include <QFileInfo>

namespace wizard {

namespace text {

QString TextFileFormat::Name() const
{
    switch (Encoding) {
    case FileEncoding::Utf16LE: return QStringLiteral("UTF-16LE");
    case FileEncoding::Utf16BE: return QStringLiteral("UTF-16BE");
    default: return QStringLiteral("UTF-8");
    }
}

TextFileFormat DetectTextFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        Fail(kReadError, QStringLiteral("The file \"%1\" cannot be read.").arg(path));
    // The first 64 KB decide the encoding; a zero byte further on in a UTF-8 file is refused by
    // the tokenizer instead.
    const QByteArray head = file.read(64 * 1024);
    if (file.error() != QFileDevice::NoError)
        Fail(kReadError, QStringLiteral("The file \"%1\" cannot be read.").arg(path));
    TextFileFormat format;
    format.Size = file.size();
    if (head.startsWith("\xEF\xBB\xBF")) {
        format.Skip = 3;
    } else if (head.startsWith("\xFF\xFE")) {
        format.Encoding = FileEncoding::Utf16LE;
        format.Skip = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        format.Encoding = FileEncoding::Utf16BE;
        format.Skip = 2;
    } else if (head.contains('\0')) {
        // Without a mark, zeros in the second byte of each pair mean little endian. "A,1" as 41 00
        // 2C 00 31 00 gives even 0, odd 3 and 3 pairs; 3 > 1 picks UTF-16LE.
        qsizetype even = 0, odd = 0;
        for (qsizetype i = 0; i + 1 < head.size(); i += 2) {
            even += head[i] == '\0' ? 1 : 0;
            odd += head[i + 1] == '\0' ? 1 : 0;
        }
        const qsizetype pairs = head.size() / 2;
        if (even == 0 && odd > pairs / 2)
            format.Encoding = FileEncoding::Utf16LE;
        else if (odd == 0 && even > pairs / 2)
            format.Encoding = FileEncoding::Utf16BE;
        else
            Fail(kReadError + 1, QStringLiteral("The file \"%1\" is not a text file.").arg(path));
    }
    return format;
}

QStringList CellsOf(const Record& record)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion to QString runs the decoder, so hasError must be asked after it. One bad byte
    // turns the whole record to Latin-1, so its cells do not mix encodings.
    const QString decoded = utf8(QByteArrayView(record.Bytes.data(), qsizetype(record.Bytes.size())));
    const bool latin1 = utf8.hasError();
    QStringList cells;
    cells.reserve(qsizetype(record.Count()));
    for (std::size_t i = 0; i < record.Count(); ++i) {
        const std::string_view c = record.Cell(i);
        cells << (latin1 ? QString::fromLatin1(c.data(), qsizetype(c.size()))
                         : QString::fromUtf8(c.data(), qsizetype(c.size())));
    }
    return cells;
}

} // namespace text

struct TextRecordStream::State {
    State(const QString& path, const text::TextFileFormat& format, char separator)
        : Source(path, format.Encoding, format.Skip)
        , Tokens(Source, separator)
    {}
    // Tokens keeps a reference to Source, so Source is declared first and outlives it.
    text::FileSource Source;
    text::Tokenizer Tokens;
    text::Record Record;
};

namespace {
char SeparatorByte(QChar separator)
{
    // toLatin1 gives 0 for a character outside Latin-1; the others refused here have a meaning of
    // their own to the tokenizer.
    const char c = separator.toLatin1();
    if (c == 0 || c == '"' || c == '#' || c == '\n' || c == '\r')
        text::Fail(text::kReadError, QStringLiteral("\"%1\" cannot separate values.").arg(separator));
    return c;
}
} // namespace

TextRecordStream::TextRecordStream(const QString& path, QChar separator)
{
    // A bad separator raises before the file is opened.
    const char c = SeparatorByte(separator);
    m = std::make_unique<State>(path, text::DetectTextFile(path), c);
}

// Defined here because unique_ptr needs the complete State to delete it.
TextRecordStream::~TextRecordStream() = default;

bool TextRecordStream::Next(QStringList& cells)
{
    if (!m->Tokens.Next(m->Record))
        return false;
    cells = text::CellsOf(m->Record);
    return true;
}

long TextRecordStream::Line() const { return long(m->Record.Line); }

QStringList FirstTextRecord(const QString& body, QChar separator)
{
    QString t = body;
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    // The source only views these bytes, so they must live until CellsOf has copied the cells.
    const QByteArray bytes = t.toUtf8();
    text::MemorySource source(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    text::Tokenizer tokens(source, SeparatorByte(separator), true);
    text::Record record;
    return tokens.Next(record) ? text::CellsOf(record) : QStringList();
}

} // namespace wizard
