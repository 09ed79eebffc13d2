#pragma once
#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace wizard {

// A delimited text file split into cells, before any typing of columns.
struct RawTable {
    QStringList Labels;               // one per column; "d0", "d1", ... without a header
    std::vector<QStringList> Rows;    // every row has Labels.size() cells
    QChar Separator;                  // ',', ';', '\t' or ' ' (runs of blanks)
    QChar DecimalPoint;               // '.' or ','
    bool HasHeader = false;
};

// How to read a file; unset members are detected from the text.
struct ReadOptions {
    std::optional<QChar> Separator;
    std::optional<QChar> DecimalPoint;
    std::optional<bool> HasHeader;
};

// Reads comma, semicolon, tab or blank separated text files with or without a
// header row and with "." or "," as decimal point. Raises MrvnError with a
// message for the user when the file cannot be read, is empty or is ragged.
class DataFileReader final {
public:
    static RawTable Read(const QString& path, const ReadOptions& options = {});
    static RawTable Parse(const QString& text, const ReadOptions& options = {});

    // Cells that stand for a missing value: empty, "?", "NA", "N/A", "NaN",
    // "null" (any letter case).
    static bool IsMissing(const QString& cell);
    // Parses a number written with the given decimal point; no grouping.
    static std::optional<double> ParseNumber(const QString& cell, QChar decimalPoint);
};

} // namespace wizard
