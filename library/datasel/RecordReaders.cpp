/*
 * Turns delimited text files, database tables and rows held in memory into records of texts, which
 * a caller pulls with Next until it returns false. Database access goes through one Connection
 * class: it opens a connection under a name of its own, lists tables and columns, and holds the
 * running query, so that names are checked against those lists before they enter a statement. The
 * static lookups open a connection for the one call, while a table reader keeps its connection as
 * long as it lives. Failures found here are thrown as MrvnError through Fail.
 */
#include "library/datasel/RecordReaders.h"

#include "interfaces/MrvnError.h"
#include "platform/wizard/TextRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <vector>

namespace datasel {

namespace {

constexpr long kReadError = 1001;

[[noreturn]] void Fail(const QString& message) { throw MrvnError(kReadError, "DataSelection", message.toStdString()); }

} // namespace

// With hasNames the first record is consumed here as the names, so Next starts at the one after
// it; otherwise Names stays empty and the first line counts as a record. Only the first character
// of the separator's text is used.
TextRecordReader::TextRecordReader(const QString& path, int separatorCode, bool hasNames)
{
    const QString separator = SeparatorToString(separatorCode);
    if (separator.isEmpty())
        Fail(QStringLiteral("The separator of the file %1 is not known.").arg(path));
    m_records = std::make_unique<wizard::TextRecordStream>(path, separator.front());
    if (hasNames)
        m_records->Next(m_names);
}

// Defined here because the header only declares TextRecordStream, and unique_ptr needs the
// complete type to delete it.
TextRecordReader::~TextRecordReader() = default;

bool TextRecordReader::Next(QStringList& values) { return m_records->Next(values); }

long TextRecordReader::CountRecords(const QString& path, int separatorCode, bool hasNames,
                                    const std::atomic<bool>* stop)
{
    TextRecordReader reader(path, separatorCode, hasNames);
    QStringList values;
    long count = 0;
    while (reader.Next(values)) {
        ++count;
        // The low twelve bits of the count are zero at 4096, 8192 and so on, and the flag is read
        // only there: twice for 10000 records, not at all for fewer than 4096.
        if (stop && (count & 0xFFF) == 0 && stop->load())
            return -1;
    }
    return count;
}

// Holds all records in memory, since the first line written needs the first cell of every record.
// A names line is a row like the others. For the records "a,b" and "1" the width is 2, and the
// copy holds "a,1" and then "b" with an empty second cell.
void TransposeTextFile(const QString& source, int separatorCode, const QString& target)
{
    TextRecordReader reader(source, separatorCode, false);
    std::vector<QStringList> rows;
    QStringList values;
    qsizetype width = 0;
    while (reader.Next(values)) {
        width = std::max(width, values.size());
        rows.push_back(values);
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure
    // before that leaves an existing target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
    const QString sep = SeparatorToString(separatorCode);
    // A cell that the reader would split or skip goes in quotes.
    const auto cell = [&sep](const QString& value) {
        const bool quote = value.contains(sep.front()) || value.contains(QLatin1Char('"'))
                           || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
                           || value.startsWith(QLatin1Char('#'));
        if (!quote)
            return value;
        // The text say "hi" becomes "say ""hi""".
        return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    for (qsizetype c = 0; c < width; ++c) {
        QStringList line;
        line.reserve(static_cast<qsizetype>(rows.size()));
        // Past the end of a short record value(c) gives an empty text, which keeps the cells of
        // later records in their places.
        for (const QStringList& row : rows)
            line.append(cell(row.value(c)));
        out.write((line.join(sep) + QStringLiteral("\r\n")).toUtf8());
    }
    // A write that failed in the loop shows up here: commit then returns false and the target is
    // not replaced.
    if (!out.commit())
        Fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
}

// ---------------------------------------------------------------------------

namespace {

// A name quoted for the driver's statements: in double quotes (backticks for
// MariaDB/MySQL) with the quote inside doubled. A PostgreSQL table outside
// the search path is named "schema.table". The name itself has been checked
// against the database's own lists.
QString QuoteName(const QString& driverName, const QString& name, bool table)
{
    const QChar q = driverName == QLatin1String(driver::kMySql) ? QLatin1Char('`') : QLatin1Char('"');
    // The part is taken by value because replace changes it in place. With double quotes, we"ight
    // becomes "we""ight".
    const auto quote = [&](QString part) { return q + part.replace(q, QString(2, q)) + q; };
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Splits at the first dot only, so app.users becomes "app"."users" and app.a.b becomes
    // "app"."a.b". A column name is never split, whatever dots it holds.
    if (table && driverName == QLatin1String(driver::kPostgreSql) && dot > 0)
        return quote(name.left(dot)) + QLatin1Char('.') + quote(name.mid(dot + 1));
    return quote(name);
}

// A Qt SQL connection of its own name, removed with it.
QString NewConnectionName()
{
    // Atomic, so that readers made on different threads get different names; addDatabase with a
    // name already in use would replace that connection.
    static std::atomic<long> counter{0};
    return QStringLiteral("mrvn-datasel-%1").arg(++counter);
}

} // namespace

// Owns one open database connection: the constructor either leaves it open and readable or throws.
// The query lives here too, so that the destructor can end it before the connection it runs on.
// Copying is ruled out because two objects would remove the same connection name.
class TableRecordReader::Connection final {
public:
    explicit Connection(const DatabaseConnection& c) : m_name(NewConnectionName()), m_driver(c.Driver)
    {
        if (!QSqlDatabase::isDriverAvailable(c.Driver))
            Fail(QStringLiteral("The database driver %1 is not installed.").arg(c.Driver));
        // Checked before opening, so that a wrong path is reported as a missing file and not as a
        // driver error.
        if (c.IsFile() && !QFileInfo(c.Database).isFile())
            Fail(QStringLiteral("The database %1 does not exist.").arg(c.Database));
        m_db = QSqlDatabase::addDatabase(c.Driver, m_name);
        m_db.setDatabaseName(c.Database);
        // Read-only, so that SQLite neither changes the file nor creates one.
        if (c.IsFile())
            m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // MariaDB's client takes a local socket as an option of its own.
        if (c.Driver == QLatin1String(driver::kMySql) && QDir::isAbsolutePath(c.Host))
            m_db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + c.Host);
        else if (!c.Host.isEmpty())
            m_db.setHostName(c.Host);
        // A port of 0 or less, like an empty user or password below, is not passed on and leaves
        // the driver's default in force.
        if (c.Port > 0)
            m_db.setPort(c.Port);
        if (!c.User.isEmpty())
            m_db.setUserName(c.User);
        if (!c.Password.isEmpty())
            m_db.setPassword(c.Password);
        if (!m_db.open())
            Fail(QStringLiteral("The database %1 cannot be opened: %2")
                     .arg(c.Describe(), m_db.lastError().text().trimmed()));
        // An SQLite file that is no database opens, and fails at its first read.
        if (c.IsFile()) {
            QSqlQuery probe(m_db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                Fail(QStringLiteral("%1 is no database that can be read: %2")
                         .arg(c.Database, probe.lastError().text().trimmed()));
        }
    }
    // The order matters: the query goes first because it uses the connection, and m_db is then
    // replaced by an empty handle because removeDatabase expects that no handle to the connection
    // is left.
    ~Connection()
    {
        m_query.reset();
        if (m_db.isValid())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase& Db() { return m_db; }
    QStringList Tables()
    {
        // Views are offered like tables. Callers test names against this list with an exact,
        // case-sensitive match.
        QStringList names = m_db.tables(QSql::Tables) + m_db.tables(QSql::Views);
        names.removeDuplicates();
        names.sort();
        return names;
    }
    QStringList Columns(const QString& table)
    {
        // Only a table the database names is asked for its record.
        if (!Tables().contains(table))
            Fail(QStringLiteral("The database has no table %1.").arg(table));
        QStringList names;
        if (m_driver == QLatin1String(driver::kSqlite)) {
            // The table is a bound value here, whatever its name holds.
            QSqlQuery q(m_db);
            q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
            q.addBindValue(table);
            if (!q.exec())
                Fail(QStringLiteral("The columns of %1 cannot be read: %2").arg(table, q.lastError().text().trimmed()));
            while (q.next())
                names.append(q.value(0).toString());
            return names;
        }
        const QSqlRecord record = m_db.record(table);
        for (int i = 0; i < record.count(); ++i)
            names.append(record.fieldName(i));
        return names;
    }
    const QString& Driver() const { return m_driver; }
    std::unique_ptr<QSqlQuery> m_query;

private:
    QString m_name;
    QString m_driver;
    QSqlDatabase m_db;
};

// The temporary connection lives until the end of the statement, so the list is complete before
// the connection closes.
QStringList TableRecordReader::Tables(const DatabaseConnection& database) { return Connection(database).Tables(); }

QStringList TableRecordReader::Columns(const DatabaseConnection& database, const QString& table)
{
    return Connection(database).Columns(table);
}

namespace {
// Sets only the path. The path overloads rely on the defaults of the other fields standing for an
// SQLite file.
DatabaseConnection SqliteFile(const QString& path)
{
    DatabaseConnection c;
    c.Database = path;
    return c;
}
} // namespace

QStringList TableRecordReader::Tables(const QString& databasePath) { return Tables(SqliteFile(databasePath)); }

QStringList TableRecordReader::Columns(const QString& databasePath, const QString& table)
{
    return Columns(SqliteFile(databasePath), table);
}

long TableRecordReader::CountRows(const DatabaseConnection& database, const QString& table)
{
    Connection connection(database);
    // Only a table the database names is counted, its name quoted by the driver's rules.
    if (!connection.Tables().contains(table))
        Fail(QStringLiteral("The database has no table %1.").arg(table));
    // Declared after the connection and so destroyed before it, as the connection's removal
    // requires.
    QSqlQuery query(connection.Db());
    query.setForwardOnly(true);
    // next is called only when exec succeeded; a failure of either ends in the same message.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QuoteName(connection.Driver(), table, true))
        || !query.next())
        Fail(QStringLiteral("The rows of %1 cannot be counted: %2").arg(table, query.lastError().text().trimmed()));
    const long count = static_cast<long>(query.value(0).toLongLong());
    query.finish();
    return count;
}

TableRecordReader::TableRecordReader(const QString& databasePath, const QString& table, const QStringList& columns)
    : TableRecordReader(SqliteFile(databasePath), table, columns)
{}

TableRecordReader::TableRecordReader(const DatabaseConnection& database, const QString& table,
                                     const QStringList& columns)
    : m_connection(std::make_unique<Connection>(database))
    , m_columns(columns)
{
    if (columns.isEmpty())
        Fail(QStringLiteral("No columns are chosen."));
    const QStringList known = m_connection->Columns(table);
    const QString& driverName = m_connection->Driver();
    // The columns id and we"ight of the table t give SELECT "id", "we""ight" FROM "t". The result
    // has the order of the columns asked for, which lets Next fetch by index and Names return the
    // same list.
    QString statement = QStringLiteral("SELECT ");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!known.contains(columns[i]))
            Fail(QStringLiteral("The table %1 has no column %2.").arg(table, columns[i]));
        statement += (i ? QStringLiteral(", ") : QString()) + QuoteName(driverName, columns[i], false);
    }
    statement += QStringLiteral(" FROM ") + QuoteName(driverName, table, true);
    m_connection->m_query = std::make_unique<QSqlQuery>(m_connection->Db());
    QSqlQuery& query = *m_connection->m_query;
    // Must be set before exec. Rows are only stepped through forwards, so the driver need not keep
    // those already passed.
    query.setForwardOnly(true);
    if (!query.exec(statement))
        Fail(QStringLiteral("The table %1 cannot be read: %2").arg(table, query.lastError().text().trimmed()));
}

TableRecordReader::~TableRecordReader() = default;

bool TableRecordReader::Next(QStringList& values)
{
    QSqlQuery* query = m_connection ? m_connection->m_query.get() : nullptr;
    if (!query || !query->next())
        return false;
    const int n = static_cast<int>(m_columns.size());
    // The caller's list is reused from record to record, so each cell is either overwritten or
    // cleared below; a null must not leave the previous record's text behind.
    values.resize(n);
    for (int c = 0; c < n; ++c) {
        const QVariant v = query->value(c);
        // Null is tested first because a null value can still carry its column's type and would
        // otherwise reach the number or text cases.
        switch (v.isNull() ? QMetaType::UnknownType : v.metaType().id()) {
        case QMetaType::UnknownType:
        case QMetaType::QByteArray: values[c].clear(); break;
        case QMetaType::Double:
        case QMetaType::Float:
            // Writes the fewest digits that read back as the same double: 0.1 stays 0.1.
            values[c] = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        default: values[c] = v.toString(); break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------

MemoryRecordReader::MemoryRecordReader(const QString& data, const QString& header)
{
    QString text = data;
    // Without this the last value of a CR LF line would keep its CR.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    // Names come from the header argument, not from the first line of the data. Splitting an empty
    // header would give one empty name instead of none.
    if (!header.isEmpty())
        m_names = header.split(QLatin1Char('\t'));
}

// Counts from the second line and leaves m_next alone, so it can be called before or during
// reading. "a\n1\n\n2\n" splits into five lines and counts 2.
long MemoryRecordReader::RecordCount() const
{
    long count = 0;
    for (qsizetype i = 1; i < m_lines.size(); ++i)
        if (!m_lines[i].trimmed().isEmpty())
            ++count;
    return count;
}

bool MemoryRecordReader::Next(QStringList& values)
{
    while (m_next < m_lines.size()) {
        const QString& line = m_lines[m_next++];
        // trimmed removes tabs too, so a line of nothing but tabs is skipped as blank.
        if (line.trimmed().isEmpty())
            continue; // blank lines, the last line break
        // Splits the untrimmed line, so empty values at either end keep their columns: "3" and a
        // tab give "3" and an empty text.
        values = line.split(QLatin1Char('\t'));
        return true;
    }
    return false;
}

} // namespace datasel
