#pragma once
#include "library/datasel/DataSources.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace wizard {
class TextRecordStream;
}

namespace datasel {

// Reads the records of a source one at a time, so that memory does not grow
// with the number of records.
class IRecordReader {
public:
    virtual ~IRecordReader() = default;
    // The variable names of the source, when it has them.
    virtual QStringList Names() const = 0;
    // The next record's values as texts; false at the end. Raises MrvnError
    // when the source cannot be read.
    virtual bool Next(QStringList& values) = 0;
};

// The records of a delimited text file, read by the rules of the wizards'
// data-file reader (wizard::TextRecordStream): quoted cells, comment lines
// and blank lines skipped, blanks around values trimmed.
class TextRecordReader final : public IRecordReader {
public:
    // Raises MrvnError when the file cannot be opened.
    TextRecordReader(const QString& path, int separatorCode, bool hasNames);
    ~TextRecordReader() override;
    QStringList Names() const override { return m_names; }
    bool Next(QStringList& values) override;
    // The number of records of the file, read by the same rules; -1 when
    // `stop` was set first. Raises MrvnError when the file cannot be read.
    static long CountRecords(const QString& path, int separatorCode, bool hasNames,
                             const std::atomic<bool>* stop = nullptr);

private:
    std::unique_ptr<wizard::TextRecordStream> m_records;
    QStringList m_names;
};

// Writes a transposed copy of a text file whose records stand in columns:
// each column of the file becomes a line, cells joined by the same separator.
// The copy goes to `target`. Raises MrvnError when a file cannot be read or
// written.
void TransposeTextFile(const QString& source, int separatorCode, const QString& target);

// The chosen columns of a table of a database, row by row, values as text:
// whole numbers as digits, real numbers in their shortest exact form, texts
// as they stand, a null (or binary data) as empty text. The table and the
// columns must exist in the database: names are checked against its own
// lists and quoted by the driver, never pasted as given. The reader opens a
// connection of its own and must be used on the thread that made it.
class TableRecordReader final : public IRecordReader {
public:
    // Raises MrvnError when the database cannot be opened or a name is unknown.
    TableRecordReader(const DatabaseConnection& database, const QString& table, const QStringList& columns);
    // An SQLite database file.
    TableRecordReader(const QString& databasePath, const QString& table, const QStringList& columns);
    ~TableRecordReader() override;
    QStringList Names() const override { return m_columns; }
    bool Next(QStringList& values) override;

    // The tables and views of a database, and the columns of one of them.
    // Raise MrvnError when the database cannot be opened.
    static QStringList Tables(const DatabaseConnection& database);
    static QStringList Columns(const DatabaseConnection& database, const QString& table);
    static QStringList Tables(const QString& databasePath);
    static QStringList Columns(const QString& databasePath, const QString& table);
    // The number of rows of a table (a connection of its own); raises
    // MrvnError when the database cannot be opened or has no such table.
    static long CountRows(const DatabaseConnection& database, const QString& table);

private:
    class Connection;
    std::unique_ptr<Connection> m_connection;
    QStringList m_columns;
};

// Rows held in memory: the text of lines separated by LF (CR LF too), whose
// first line holds the names; values separated by tabs.
class MemoryRecordReader final : public IRecordReader {
public:
    MemoryRecordReader(const QString& data, const QString& header);
    QStringList Names() const override { return m_names; }
    bool Next(QStringList& values) override;
    // The number of records (the lines after the first that are not blank).
    long RecordCount() const;

private:
    QStringList m_lines;
    QStringList m_names;
    qsizetype m_next = 1; // the first line is no record
};

} // namespace datasel
