#include "platform/wizard/DataFileReader.h"

#include "interfaces/MrvnError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace wizard {

namespace {

constexpr long kReadError = 5001;
const char* const kSource = "MRVN5RunWizard.DataFileReader";

[[noreturn]] void Fail(long number, const QString& message)
{
    throw MrvnError(number, kSource, message.toStdString());
}

// Splits one line; a cell in double quotes may hold the separator, and a
// doubled quote inside it stands for one quote.
QStringList SplitLine(const QString& line, QChar separator)
{
    if (separator == QLatin1Char(' ') && !line.contains(QLatin1Char('"')))
        return line.split(QRegularExpression(QStringLiteral("[ ]+")), Qt::SkipEmptyParts);
    QStringList cells;
    QString cell;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    cell += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += ch;
            }
        } else if (ch == QLatin1Char('"') && cell.trimmed().isEmpty()) {
            quoted = true;
            wasQuoted = true;
            cell.clear();
        } else if (ch == separator) {
            if (separator != QLatin1Char(' ') || !cell.isEmpty() || wasQuoted)
                cells.append(wasQuoted ? cell : cell.trimmed());
            cell.clear();
            wasQuoted = false;
        } else {
            cell += ch;
        }
    }
    if (separator != QLatin1Char(' ') || !cell.isEmpty() || wasQuoted)
        cells.append(wasQuoted ? cell : cell.trimmed());
    return cells;
}

QChar DetectSeparator(const QStringList& lines)
{
    // Tab and semicolon first: a semicolon file may use decimal commas, and
    // a comma file may hold blanks inside its labels. A separator that splits
    // the first lines alike wins over one that splits only the first line
    // (a semicolon inside a quoted label).
    const QChar candidates[] = {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(','), QLatin1Char(' ')};
    const qsizetype sample = std::min<qsizetype>(lines.size(), 20);
    for (QChar c : candidates) {
        const qsizetype width = SplitLine(lines.front(), c).size();
        if (width < 2)
            continue;
        bool alike = true;
        for (qsizetype i = 1; i < sample && alike; ++i)
            alike = SplitLine(lines[i], c).size() == width;
        if (alike)
            return c;
    }
    for (QChar c : candidates) {
        if (SplitLine(lines.front(), c).size() > 1)
            return c;
    }
    return QLatin1Char(',');   // one column
}

QChar DetectDecimalPoint(const std::vector<QStringList>& rows, QChar separator)
{
    if (separator == QLatin1Char(','))
        return QLatin1Char('.');
    static const QRegularExpression commaNumber(QStringLiteral("^[+-]?\\d*,\\d+([eE][+-]?\\d+)?$"));
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            if (commaNumber.match(cell).hasMatch())
                return QLatin1Char(',');
    return QLatin1Char('.');
}

bool DetectHeader(const std::vector<QStringList>& rows, QChar decimalPoint)
{
    const QStringList& first = rows.front();
    bool anyText = false;
    for (const QString& cell : first)
        if (!DataFileReader::IsMissing(cell) && !DataFileReader::ParseNumber(cell, decimalPoint))
            anyText = true;
    if (!anyText)
        return false;
    if (rows.size() == 1)
        return true;
    // A text cell above a column that is numeric below is a label; a first row
    // of text over text (a nominal column) is a header only when every cell of
    // it is text.
    bool allText = true;
    for (int c = 0; c < first.size(); ++c) {
        const bool isText = !DataFileReader::IsMissing(first[c]) && !DataFileReader::ParseNumber(first[c], decimalPoint);
        if (!isText) {
            allText = false;
            continue;
        }
        bool numericBelow = true;
        bool anyBelow = false;
        for (std::size_t r = 1; r < rows.size() && numericBelow; ++r) {
            if (c >= rows[r].size() || DataFileReader::IsMissing(rows[r][c]))
                continue;
            anyBelow = true;
            numericBelow = DataFileReader::ParseNumber(rows[r][c], decimalPoint).has_value();
        }
        if (anyBelow && numericBelow)
            return true;
    }
    return allText;
}

} // namespace

bool DataFileReader::IsMissing(const QString& cell)
{
    const QString t = cell.trimmed();
    return t.isEmpty() || t == QLatin1String("?") || t.compare(QLatin1String("NA"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

std::optional<double> DataFileReader::ParseNumber(const QString& cell, QChar decimalPoint)
{
    QString t = cell.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (decimalPoint == QLatin1Char(',')) {
        if (t.contains(QLatin1Char('.')))
            return std::nullopt;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (t.contains(QLatin1Char(','))) {
        return std::nullopt;
    }
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);   // QString::toDouble is locale-independent
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

RawTable DataFileReader::Read(const QString& path, const ReadOptions& options)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        Fail(kReadError, QStringLiteral("The file \"%1\" cannot be read.").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(kReadError, QStringLiteral("The file \"%1\" cannot be read.").arg(path));
    if (bytes.contains('\0'))
        Fail(kReadError + 1, QStringLiteral("The file \"%1\" is not a text file.").arg(path));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        text = QString::fromLatin1(bytes);   // older files in a single-byte code page
    return Parse(text, options);
}

RawTable DataFileReader::Parse(const QString& text, const ReadOptions& options)
{
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    QStringList lines;
    for (const QString& line : body.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    if (lines.isEmpty())
        Fail(kReadError + 2, QStringLiteral("The file is empty: it holds no records."));

    RawTable table;
    table.Separator = options.Separator.value_or(DetectSeparator(lines));
    for (const QString& line : lines)
        table.Rows.push_back(SplitLine(line, table.Separator));

    const qsizetype width = table.Rows.front().size();
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        if (table.Rows[r].size() != width)
            Fail(kReadError + 3,
                 QStringLiteral("Line %1 has %2 values where the first line has %3: every record must have the same number of values.")
                     .arg(r + 1).arg(table.Rows[r].size()).arg(width));
    }

    table.DecimalPoint = options.DecimalPoint.value_or(DetectDecimalPoint(table.Rows, table.Separator));
    table.HasHeader = options.HasHeader.value_or(DetectHeader(table.Rows, table.DecimalPoint));
    if (table.HasHeader) {
        table.Labels = table.Rows.front();
        table.Rows.erase(table.Rows.begin());
        for (int c = 0; c < table.Labels.size(); ++c)
            if (table.Labels[c].isEmpty())
                table.Labels[c] = QStringLiteral("d%1").arg(c);
    } else {
        for (qsizetype c = 0; c < width; ++c)
            table.Labels.append(QStringLiteral("d%1").arg(c));
    }
    if (table.Rows.empty())
        Fail(kReadError + 2, QStringLiteral("The file is empty: it holds a header but no records."));
    return table;
}

} // namespace wizard
