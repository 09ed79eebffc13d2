#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

#include <memory>

namespace wizard {

// The records of a delimited text file one at a time, read by the same rules
// as DataFileReader: RFC 4180 quoting (a quoted cell may hold the separator
// and line breaks, "" stands for a quote), blanks around unquoted cells
// trimmed, lines starting with "#" and blank lines skipped, ' ' as separator
// meaning runs of blanks; UTF-8 with or without byte-order mark, UTF-16,
// and cells that are no UTF-8 read as Latin-1. Memory does not grow with
// the number of records.
class TextRecordStream final {
public:
    // Raises MrvnError when the file cannot be read or is no text.
    TextRecordStream(const QString& path, QChar separator);
    ~TextRecordStream();
    TextRecordStream(const TextRecordStream&) = delete;
    TextRecordStream& operator=(const TextRecordStream&) = delete;

    // The next record's cells; false at the end. Raises MrvnError with the
    // line when the file is damaged (a quote left open, a zero byte).
    bool Next(QStringList& cells);
    // The line the last record starts on, from 1.
    long Line() const;

private:
    struct State;
    std::unique_ptr<State> m;
};

// The cells of the first record of a text by the same rules; a damaged end
// (a cut sample) is no error. Empty when the text holds no record.
QStringList FirstTextRecord(const QString& text, QChar separator);

} // namespace wizard
