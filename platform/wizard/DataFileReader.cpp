/*
 * Turns delimited text into a RawTable by streaming the records once, with a second pass only when
 * a column starts as numbers and later meets text. ReadSource samples the start of the source to
 * settle separator, decimal point and header, rewinds, then passes each record through a width
 * check into a TableBuilder. The builder holds texts as raw bytes until Finish, because only after
 * the last record is it known whether they decode as UTF-8 or Latin-1. The builder's calls have a
 * fixed order: Add for each record, StartRescan and Rescan if NeedsRescan says so, then Finish
 * once.
 */
#include "platform/wizard/DataFileReader.h"
#include "platform/wizard/TextTokenizer.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/NumberCell.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

namespace wizard {

using namespace text;
namespace cells = automation::cells;
// Ties the limit told in the header to kMaxCells, so that changing one alone stops the build.
static_assert(DataFileReader::MaxColumns == kMaxCells);

namespace {

// Progress is told after every 8,192 records (a mask).
constexpr std::int64_t kProgressRecords = 8191;
constexpr std::size_t kSampleSize = 1 << 20; // bytes the detection looks at
constexpr int kSampleRecords = 1000;

using cells::CellKind;
using cells::Trimmed;

// A trimmed cell that stands for a missing value.
bool IsMissingCell(std::string_view t) { return cells::IsMissing(t); }

// The numbers of a data file follow the one rule of records read from
// outside (scoring reads its records by it too).
enum class NumberKind {
    NotNumber,
    Finite,
    OutOfRange
};

NumberKind ClassifyNumber(std::string_view t, char decimalPoint, double& value)
{
    // Whatever is neither a usable number nor out of range falls to NotNumber, a missing cell
    // included, so a caller that must tell text from missing tests IsMissingCell first.
    switch (cells::ClassifyNumber(t, decimalPoint, value)) {
    case CellKind::Number: return NumberKind::Finite;
    case CellKind::OutOfRange: return NumberKind::OutOfRange;
    default: return NumberKind::NotNumber;
    }
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view s)
{
    // Each turn checks one character and moves i past it. For C3 A9 the lead byte gives more = 1
    // and code = 3, the next byte gives (3 << 6) | 0x29 = 0xE9, and i moves on by 2.
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int more = 0;
        std::uint32_t code = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // C0 and C1 could only begin overlong forms, so the range starts at C2 and two-byte
            // sequences need no check of their code below.
            more = 1;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            code = b & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence sits at i + more and must lie inside the text; this also
        // keeps the loop below within bounds.
        if (i + static_cast<std::size_t>(more) >= s.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (c & 0x3F);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            || (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

bool HasHighBytes(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// ---------------------------------------------------------------------------
// Detection on the first records.

QStringList ToStrings(const Record& r)
{
    QStringList cells;
    cells.reserve(static_cast<qsizetype>(r.Count()));
    for (std::size_t i = 0; i < r.Count(); ++i) {
        const std::string_view c = r.Cell(i);
        cells << QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
    }
    return cells;
}

// Counts the cells of the first records under one candidate separator. An empty sample gives an
// empty list, which DetectSeparator tests before it takes front().
std::vector<std::size_t> SampleWidths(std::string_view sample, char separator, int records)
{
    MemorySource source(sample);
    Tokenizer tokenizer(source, separator, true);
    Record r;
    std::vector<std::size_t> widths;
    while (static_cast<int>(widths.size()) < records && tokenizer.Next(r))
        widths.push_back(r.Count());
    return widths;
}

char DetectSeparator(std::string_view sample)
{
    // Tab and semicolon first: a semicolon file may use decimal commas, and
    // a comma file may hold blanks inside its labels. A separator that splits
    // the first records alike wins over one that splits only the first record
    // (a semicolon inside a quoted label).
    const char candidates[] = {'\t', ';', ',', ' '};
    // Up to twenty records must agree here. For the records a;b and c;d the tab gives width 1 and
    // is passed over, the semicolon gives 2 and 2 and is returned before the comma is tried.
    for (char c : candidates) {
        const auto widths = SampleWidths(sample, c, 20);
        if (widths.empty() || widths.front() < 2)
            continue;
        if (std::all_of(widths.begin(), widths.end(), [&](std::size_t w) { return w == widths.front(); }))
            return c;
    }
    // A file whose records differ in width still gets a separator this way, so that ReadSource can
    // name the line that differs.
    for (char c : candidates) {
        const auto widths = SampleWidths(sample, c, 1);
        if (!widths.empty() && widths.front() > 1)
            return c;
    }
    return ','; // one column
}

// A comma that separates cells cannot be the decimal point as well. Otherwise one sampled cell
// such as 2,5 or ,5e3 is enough to choose the comma; the pattern allows a single comma, so
// 1,234,567 does not count.
QChar DetectDecimalPoint(const std::vector<QStringList>& rows, QChar separator)
{
    if (separator == QLatin1Char(','))
        return QLatin1Char('.');
    static const QRegularExpression commaNumber(QStringLiteral("^[+-]?\\d*,\\d+([eE][+-]?\\d+)?$"));
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            if (commaNumber.match(cell.trimmed()).hasMatch())
                return QLatin1Char(',');
    return QLatin1Char('.');
}

// A number out of range is not text, so 1e999 in the first row is no sign of a header.
bool IsTextCell(const QString& cell, QChar decimalPoint)
{
    const QByteArray bytes = cell.trimmed().toUtf8();
    const std::string_view t(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    double v = 0;
    return !IsMissingCell(t) && ClassifyNumber(t, decimalPoint.toLatin1(), v) == NumberKind::NotNumber;
}

// Needs at least one row. For name,age over Ann,31 the second column is text above a number, so
// the first row is a header. For red,3 over blue,4 the first column is text over text and the
// second is no text, so the first row is data.
bool DetectHeader(const std::vector<QStringList>& rows, QChar decimalPoint)
{
    const QStringList& first = rows.front();
    bool anyText = false;
    for (const QString& cell : first)
        anyText = anyText || IsTextCell(cell, decimalPoint);
    if (!anyText)
        return false;
    // When the file ends after this one row, ReadSource reports a header without records.
    if (rows.size() == 1)
        return true;
    // A text cell above a column that is numeric below is a label; a first row
    // of text over text (a nominal column) is a header only when every cell of
    // it is text.
    bool allText = true;
    for (qsizetype c = 0; c < first.size(); ++c) {
        if (!IsTextCell(first[c], decimalPoint)) {
            allText = false;
            continue;
        }
        bool numericBelow = true;
        bool anyBelow = false;
        for (std::size_t r = 1; r < rows.size() && numericBelow; ++r) {
            // The sampled rows may differ in length, as the width check comes later. Short rows
            // and missing cells say nothing about the column.
            if (c >= rows[r].size() || DataFileReader::IsMissing(rows[r][c]))
                continue;
            anyBelow = true;
            numericBelow = !IsTextCell(rows[r][c], decimalPoint);
        }
        if (anyBelow && numericBelow)
            return true;
    }
    return allText;
}

// ---------------------------------------------------------------------------
// Building the columns.

// Grows a vector by a quarter, not twice: the estimate of the record count
// is usually right and a doubling would need three times the column at once.
template <typename T>
void PushBack(std::vector<T>& v, T value)
{
    // An empty vector asks for room for 1,024 values, a full one of 1,000,000 for 1,251,024.
    if (v.size() == v.capacity())
        v.reserve(v.capacity() + v.capacity() / 4 + 1024);
    v.push_back(value);
}

// State of one column while it is built, with its texts as undecoded bytes. Dictionary maps each
// distinct trimmed text to its code; OutOfRangeLine stays 0 until such a number is met.
struct ColumnBuilder {
    std::unordered_map<std::string, std::int32_t> Dictionary;
    std::vector<std::string> MissingTexts;
    std::string OutOfRangeText;
    qint64 OutOfRangeLine = 0;
    bool HadNumbers = false; // present cells read as numbers before the column turned text
    // Set when the column turned to text after numbers whose spelling was not kept; until the
    // rescan their codes are -1.
    bool Rescan = false;

    std::int32_t Intern(std::string_view text, bool& invalidUtf8)
    {
        // The size before the insertion becomes the new code, so codes run 0, 1, 2 in order of
        // first appearance and without gaps, which Finish relies on.
        const auto [it, added] =
            Dictionary.try_emplace(std::string(text), static_cast<std::int32_t>(Dictionary.size()));
        // Checked once per distinct text, not once per record.
        if (added && HasHighBytes(text) && !IsValidUtf8(text))
            invalidUtf8 = true;
        return it->second;
    }
};

// Fills the table it refers to, which must outlive it. After each Add a column holds RowCount
// entries in Numbers or in Codes, as IsText tells, so a record's number is its index. Records must
// have `width` cells: Add does not check this, ReadSource does.
class TableBuilder final {
public:
    TableBuilder(RawTable& table, std::size_t width, qint64 expectedRows) : m_table(table), m_builders(width)
    {
        table.Columns.resize(width);
        // The estimate only sizes the first allocation; a poor one costs memory or regrowth but
        // does not change the result.
        m_reserve = static_cast<std::size_t>(std::clamp<qint64>(expectedRows, 16, INT_MAX));
        for (RawColumn& column : table.Columns)
            column.Numbers.reserve(m_reserve);
    }

    bool InvalidUtf8 = false;

    void Add(const Record& record)
    {
        // RowCount and the numbers in MissingRows are 32-bit, so reading stops before the count
        // could overflow.
        if (m_table.RowCount == INT_MAX)
            Fail(kReadError + 4,
                 QStringLiteral("Line %1: the file holds more records than can be read.").arg(record.Line));
        const int row = m_table.RowCount++;
        const char decimalPoint = m_table.DecimalPoint.toLatin1();
        for (std::size_t c = 0; c < record.Count(); ++c) {
            RawColumn& column = m_table.Columns[c];
            ColumnBuilder& builder = m_builders[c];
            const std::string_view cell = Trimmed(record.Cell(c));
            if (IsMissingCell(cell)) {
                auto kind = std::find(builder.MissingTexts.begin(), builder.MissingTexts.end(), cell);
                if (kind == builder.MissingTexts.end())
                    kind = builder.MissingTexts.insert(kind, std::string(cell));
                PushBack(column.MissingRows, row);
                PushBack(column.MissingKinds, static_cast<std::uint8_t>(kind - builder.MissingTexts.begin()));
                // The placeholder keeps one entry per record. MissingRows is what tells a missing
                // 0.0 from a real zero.
                if (column.IsText)
                    PushBack(column.Codes, std::int32_t{-1});
                else
                    PushBack(column.Numbers, 0.0);
                continue;
            }
            if (!column.IsText) {
                double value = 0;
                switch (ClassifyNumber(cell, decimalPoint, value)) {
                case NumberKind::Finite:
                    PushBack(column.Numbers, value);
                    builder.HadNumbers = true;
                    // Goes on to the next cell of the record, past the Intern call below the
                    // switch.
                    continue;
                case NumberKind::OutOfRange:
                    // Not refused yet: the column may still turn to text, where such a cell is an
                    // ordinary label. Finish decides, with the first line remembered here.
                    if (builder.OutOfRangeLine == 0) {
                        builder.OutOfRangeLine = record.Line;
                        builder.OutOfRangeText = std::string(cell.substr(0, 40));
                    }
                    PushBack(column.Numbers, 0.0);
                    builder.HadNumbers = true;
                    continue;
                case NumberKind::NotNumber:
                    // Text from here on; the numbers before are read again as text.
                    column.IsText = true;
                    // Stored numbers have lost their spelling (2.50 is held as 2.5), so only a
                    // second pass can bring it back. If only missing cells came before, their code
                    // -1 is already right.
                    builder.Rescan = builder.HadNumbers;
                    // Swapping with an empty vector gives the memory back; clear() would keep the
                    // capacity.
                    std::vector<double>().swap(column.Numbers);
                    column.Codes.reserve(m_reserve);
                    // `row` records came before this one, so the code pushed below lands at index
                    // `row`. The cells 1, 2, x give the codes -1, -1, 0, which the rescan turns
                    // into 0, 1, 2.
                    column.Codes.assign(static_cast<std::size_t>(row), -1);
                    break;
                }
            }
            PushBack(column.Codes, builder.Intern(cell, InvalidUtf8));
        }
    }

    bool NeedsRescan() const
    {
        return std::any_of(m_builders.begin(), m_builders.end(), [](const ColumnBuilder& b) { return b.Rescan; });
    }

    // Reads the text columns that began as numbers again, from the records of the file.
    void StartRescan()
    {
        // The codes of the first pass are dropped, so numbering starts at 0 again in file order.
        // MissingRows and MissingKinds are already complete and stay.
        for (std::size_t c = 0; c < m_builders.size(); ++c)
            if (m_builders[c].Rescan) {
                m_builders[c].Dictionary.clear();
                m_table.Columns[c].Codes.clear();
            }
    }
    // Must see the same records in the same order as Add, without the header, or the codes would
    // no longer line up with MissingRows.
    void Rescan(const Record& record)
    {
        for (std::size_t c = 0; c < m_builders.size(); ++c) {
            if (!m_builders[c].Rescan)
                continue;
            const std::string_view cell = Trimmed(record.Cell(c));
            PushBack(m_table.Columns[c].Codes,
                     IsMissingCell(cell) ? std::int32_t{-1} : m_builders[c].Intern(cell, InvalidUtf8));
        }
    }

    // Decodes the kept bytes and frees each dictionary as its column is done. The labels must be
    // in the table before this call, because the error message names the column by its label.
    void Finish(bool latin1)
    {
        auto decode = [latin1](std::string_view s) {
            return latin1 ? QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()))
                          : QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
        };
        for (std::size_t c = 0; c < m_builders.size(); ++c) {
            RawColumn& column = m_table.Columns[c];
            ColumnBuilder& builder = m_builders[c];
            // Only a column that stayed numeric to the end refuses the value; of several, the
            // first in file order is reported.
            if (!column.IsText && builder.OutOfRangeLine > 0)
                Fail(
                    kReadError + 5,
                    QStringLiteral("Line %1: the value \"%2\" of \"%3\" lies outside the range of numbers that can be "
                                   "computed with. Write a smaller number, or leave the cell empty to mark it missing.")
                        .arg(builder.OutOfRangeLine)
                        .arg(decode(builder.OutOfRangeText), m_table.Labels[static_cast<qsizetype>(c)]));
            for (const std::string& t : builder.MissingTexts)
                column.MissingTexts << decode(t);
            if (column.IsText) {
                // Turns the map from text to code into a list from code to text. The codes have no
                // gaps, so each slot is filled, and the pointers hold while the map is unchanged.
                std::vector<const std::string*> byCode(builder.Dictionary.size());
                for (const auto& [text, code] : builder.Dictionary)
                    byCode[static_cast<std::size_t>(code)] = &text;
                column.Texts.reserve(static_cast<qsizetype>(byCode.size()));
                for (const std::string* text : byCode)
                    column.Texts << decode(*text);
            }
            std::unordered_map<std::string, std::int32_t>().swap(builder.Dictionary);
        }
    }

private:
    RawTable& m_table;
    std::vector<ColumnBuilder> m_builders;
    std::size_t m_reserve = 16;
};

// Does the reading for both Read and Parse. totalBytes serves only the row estimate and the
// progress share, so it need not be exact.
RawTable ReadSource(ByteSource& source, const ReadOptions& options, qint64 totalBytes, const QString& encoding)
{
    // The first megabyte decides separator, decimal point and header.
    std::string sample;
    // An empty block marks the end of the source. The last block is cut to the room left, so the
    // sample does not exceed kSampleSize.
    for (std::string_view block = source.Next(); !block.empty(); block = source.Next()) {
        sample.append(block.substr(0, kSampleSize - sample.size()));
        if (sample.size() >= kSampleSize)
            break;
    }
    // The real pass must start at the first byte again, or the sampled records would be lost.
    source.Rewind();

    RawTable table;
    table.Encoding = encoding;
    const char separator = options.Separator ? options.Separator->toLatin1() : DetectSeparator(sample);
    table.Separator = QLatin1Char(separator);

    std::vector<QStringList> sampleRows;
    qint64 sampleBytes = 0;
    {
        MemorySource sampleSource(sample);
        Tokenizer tokenizer(sampleSource, separator, true);
        Record r;
        while (static_cast<int>(sampleRows.size()) < kSampleRecords && tokenizer.Next(r)) {
            sampleRows.push_back(ToStrings(r));
            sampleBytes = tokenizer.Consumed();
        }
    }
    Tokenizer tokenizer(source, separator);
    Record record;
    // The first record, header or not, fixes the width that the later ones must match.
    if (!tokenizer.Next(record))
        Fail(kReadError + 2, QStringLiteral("The file is empty: it holds no records."));
    // DetectHeader takes the first row unchecked, so an empty sample borrows the record just read.
    if (sampleRows.empty())
        sampleRows.push_back(ToStrings(record));
    // The decimal point is settled first, as the header test needs it to tell numbers from text.
    table.DecimalPoint = options.DecimalPoint.value_or(DetectDecimalPoint(sampleRows, table.Separator));
    table.HasHeader = options.HasHeader.value_or(DetectHeader(sampleRows, table.DecimalPoint));

    const std::size_t width = record.Count();
    const qint64 firstLine = record.Line;
    std::vector<std::string> labels;
    if (table.HasHeader) {
        for (std::size_t c = 0; c < width; ++c)
            labels.emplace_back(Trimmed(record.Cell(c)));
    }
    // At least 1, as it is a divisor. With 1,000,000 bytes, 50 a record and 10 columns, the first
    // bound below is 20,000 + 2,000 + 16 = 22,016 and the second 100,016, so room for 22,016
    // records is reserved.
    const qint64 perRecord =
        std::max<qint64>(1, sampleBytes / std::max<qint64>(1, static_cast<qint64>(sampleRows.size())));
    // Room for the records the file is likely to hold, never more than it can.
    const qint64 expected = std::min(totalBytes / perRecord + totalBytes / perRecord / 10 + 16,
                                     totalBytes / static_cast<qint64>(std::max<std::size_t>(width, 1)) + 16);
    TableBuilder builder(table, width, expected);
    for (std::size_t c = 0; c < width; ++c)
        table.Labels << QStringLiteral("d%1").arg(c);

    std::vector<std::vector<std::string>> preview;
    auto check = [&](const Record& r) {
        if (r.Count() != width)
            Fail(kReadError + 3,
                 QStringLiteral("Line %1 has %2 values where line %3 has %4: every record must have the same number of "
                                "values.")
                     .arg(r.Line)
                     .arg(r.Count())
                     .arg(firstLine)
                     .arg(width));
    };
    // The caller hears of the progress every few thousand records (a rescan
    // of the file, rarely needed, starts the count again).
    auto report = [&](const Tokenizer& t) {
        // The share is capped at 1 because totalBytes is an estimate for UTF-16. A false answer
        // leaves by exception, so no half-filled table is returned.
        if (options.Progress && totalBytes > 0
            && !options.Progress(std::min(1.0, double(t.Consumed()) / double(totalBytes))))
            Fail(DataFileReader::Cancelled, QStringLiteral("The reading of the file was cancelled."));
    };
    std::int64_t counted = 0;
    // Without a header the record already read is the first data record and must not be skipped.
    bool more = table.HasHeader ? tokenizer.Next(record) : true;
    for (; more; more = tokenizer.Next(record)) {
        if ((++counted & kProgressRecords) == 0)
            report(tokenizer);
        // Must come before Add, which uses the cell number as column index.
        check(record);
        // Preview cells stay untrimmed and undecoded until the encoding is settled.
        if (preview.size() < static_cast<std::size_t>(DataFileReader::PreviewRows)) {
            preview.emplace_back();
            for (std::size_t c = 0; c < width; ++c)
                preview.back().emplace_back(record.Cell(c));
        }
        builder.Add(record);
    }
    table.CommentLines = static_cast<int>(std::min<qint64>(tokenizer.CommentLines(), INT_MAX));
    if (table.RowCount == 0)
        Fail(kReadError + 2, QStringLiteral("The file is empty: it holds a header but no records."));

    // Costs another reading of the whole source. Widths were checked in the first pass, so Rescan
    // takes the records as they come; the header has to be skipped again.
    if (builder.NeedsRescan()) {
        source.Rewind();
        Tokenizer again(source, separator);
        builder.StartRescan();
        if (table.HasHeader)
            again.Next(record);
        while (again.Next(record)) {
            if ((++counted & kProgressRecords) == 0)
                report(again);
            builder.Rescan(record);
        }
    }

    // Labels do not pass through Intern, so their bytes need a check of their own.
    bool invalid = builder.InvalidUtf8;
    for (const std::string& label : labels)
        invalid = invalid || (HasHighBytes(label) && !IsValidUtf8(label));
    for (const auto& row : preview)
        for (const std::string& cell : row)
            invalid = invalid || (HasHighBytes(cell) && !IsValidUtf8(cell));
    // One malformed text switches the whole table to Latin-1, so that labels, texts and preview
    // are decoded alike.
    const bool latin1 = invalid && encoding == QLatin1String("UTF-8");
    if (latin1)
        table.Encoding = QStringLiteral("Latin-1"); // older files in a single-byte code page
    auto decode = [latin1](std::string_view s) {
        return latin1 ? QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()))
                      : QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    };
    // An empty header cell keeps its name by position: id,,y gives id, d1, y.
    for (std::size_t c = 0; c < labels.size(); ++c)
        if (!labels[c].empty())
            table.Labels[static_cast<qsizetype>(c)] = decode(labels[c]);
    for (const auto& row : preview) {
        QStringList cells;
        for (const std::string& cell : row)
            cells << decode(cell);
        table.Preview.push_back(cells);
    }
    builder.Finish(latin1);
    return table;
}

} // namespace

// The binary search needs MissingRows ascending, which holds because Add appends rising record
// numbers. MissingKinds runs parallel to it.
int RawColumn::MissingKindAt(int row) const
{
    const auto it = std::lower_bound(MissingRows.begin(), MissingRows.end(), row);
    if (it == MissingRows.end() || *it != row)
        return -1;
    return MissingKinds[static_cast<std::size_t>(it - MissingRows.begin())];
}

QString RawTable::Cell(int row, int column) const
{
    const RawColumn& c = Columns[static_cast<std::size_t>(column)];
    // Missing is tested first, since such a cell holds only a placeholder and -1 is no index into
    // Texts. Neither row nor column is checked against the table.
    if (const int kind = c.MissingKindAt(row); kind >= 0)
        return c.MissingTexts[kind];
    if (c.IsText)
        return c.Texts[c.Codes[static_cast<std::size_t>(row)]];
    return QString::number(c.Numbers[static_cast<std::size_t>(row)], 'g', QLocale::FloatingPointShortest);
}

bool DataFileReader::IsMissing(const QString& cell)
{
    const QByteArray bytes = cell.toUtf8();
    return IsMissingCell(Trimmed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

std::optional<double> DataFileReader::ParseNumber(const QString& cell, QChar decimalPoint)
{
    const QByteArray bytes = cell.toUtf8();
    const std::string_view t = Trimmed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // With a decimal comma, 1,5 gives 1.5 and 1.5 gives nothing.
    if (decimalPoint == QLatin1Char(',') && t.find('.') != std::string_view::npos)
        return std::nullopt;
    double value = 0;
    if (ClassifyNumber(t, decimalPoint.toLatin1(), value) != NumberKind::Finite)
        return std::nullopt;
    return value;
}

RawTable DataFileReader::Read(const QString& path, const ReadOptions& options)
{
    const TextFileFormat format = DetectTextFile(path);
    const FileEncoding encoding = format.Encoding;
    const qint64 skip = format.Skip;
    const qint64 size = format.Size;
    const QString encodingName = format.Name();
    try {
        FileSource source(path, encoding, skip);
        // UTF-16 turns into about half as many bytes of UTF-8 for ASCII text.
        const qint64 textBytes = encoding == FileEncoding::Utf8 ? size - skip : (size - skip) / 2;
        return ReadSource(source, options, textBytes, encodingName);
    } catch (const std::bad_alloc&) {
        // Other exceptions pass through unchanged, among them the cancellation raised in
        // ReadSource.
        Fail(kReadError + 6, QStringLiteral("There is not enough memory to read the file \"%1\" (%2 MB).")
                                 .arg(path)
                                 .arg(size / (1024 * 1024)));
    }
}

RawTable DataFileReader::Parse(const QString& text, const ReadOptions& options)
{
    QString body = text;
    // A byte-order mark would otherwise become part of the first cell, and so of the first label.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    const QByteArray bytes = body.toUtf8();
    // The source is given a view, so `bytes` has to live until ReadSource returns.
    MemorySource source(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return ReadSource(source, options, bytes.size(), QStringLiteral("UTF-8"));
}

} // namespace wizard
