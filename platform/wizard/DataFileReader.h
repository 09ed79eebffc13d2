#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace wizard {

// One column of a delimited text file as read: numbers while every present
// cell is a number, else text kept once per distinct value with a code per
// record. Missing cells are listed apart, so a column costs eight bytes a
// record as numbers and four as text.
struct RawColumn {
    bool IsText = false;
    std::vector<double> Numbers;            // numeric column: one per record, 0 where missing
    std::vector<std::int32_t> Codes;        // text column: one per record, index into Texts, -1 where missing
    QStringList Texts;                      // text column: the distinct texts, trimmed, in order of first appearance
    QStringList MissingTexts;               // the distinct spellings of missing cells, trimmed ("", "?", "NA", ...)
    std::vector<std::int32_t> MissingRows;  // the records whose cell is missing, ascending
    std::vector<std::uint8_t> MissingKinds; // per missing record: its spelling in MissingTexts

    int MissingCount() const { return static_cast<int>(MissingRows.size()); }
    // The spelling of a missing cell in MissingTexts, or -1 when the cell is present.
    int MissingKindAt(int row) const;
};

// A delimited text file split into typed columns.
struct RawTable {
    QStringList Labels;             // one per column; "d0", "d1", ... without a header
    std::vector<RawColumn> Columns; // one per label
    int RowCount = 0;
    std::vector<QStringList> Preview; // the first records' cells as they stand in the file
    QChar Separator;                  // ',', ';', '\t' or ' ' (runs of blanks)
    QChar DecimalPoint;               // '.' or ','
    bool HasHeader = false;
    int CommentLines = 0;                       // lines starting with "#", skipped
    QString Encoding = QStringLiteral("UTF-8"); // "UTF-8", "UTF-16LE", "UTF-16BE" or "Latin-1"

    // A cell as text: text and missing cells as they stand (trimmed),
    // numbers in their shortest form ("2,50" in a decimal-comma file is "2.5").
    QString Cell(int row, int column) const;
};

// How to read a file; unset members are detected from the text.
struct ReadOptions {
    std::optional<QChar> Separator;
    std::optional<QChar> DecimalPoint;
    std::optional<bool> HasHeader;
    // Told now and then how much of the file is read (0 to 1); answering
    // false stops the reading, which then raises MrvnError Cancelled. Called
    // on the reading thread.
    std::function<bool(double)> Progress;
};

// Reads comma, semicolon, tab or blank separated text files with or without a
// header row and with "." or "," as decimal point, streaming: numbers go
// straight into columns of doubles, so the memory needed stays near the size
// of the numbers, not of the text.
//  - Encodings: UTF-8 (with or without byte-order mark), UTF-16 with a
//    byte-order mark or plainly ASCII-heavy, else single-byte Latin-1.
//  - Quoting as in RFC 4180: a cell in double quotes may hold the separator
//    and line breaks, a doubled quote inside stands for one quote.
//  - Lines that start with "#" are comments and blank lines are skipped.
//  - A number outside the range of doubles, or "inf"/"Infinity", in a column
//    of numbers is refused with its line: it cannot be computed with.
//  - At most MaxColumns columns; a run holds fewer variables (the importer
//    says how many).
// Raises MrvnError with a message for the user when the file cannot be read,
// is empty or is ragged, and when memory runs out.
class DataFileReader final {
public:
    static constexpr int MaxColumns = 100000;
    static constexpr int PreviewRows = 20;
    // The error number of a reading stopped through ReadOptions::Progress.
    static constexpr long Cancelled = 5010;

    static RawTable Read(const QString& path, const ReadOptions& options = {});
    static RawTable Parse(const QString& text, const ReadOptions& options = {});

    // Cells that stand for a missing value: empty, "?", "NA", "N/A", "NaN",
    // "null" (any letter case).
    static bool IsMissing(const QString& cell);
    // Parses a number written with the given decimal point; no grouping.
    // Numbers out of the range of doubles and infinities give nothing.
    static std::optional<double> ParseNumber(const QString& cell, QChar decimalPoint);
};

} // namespace wizard
