#include "library/datasel/RecordReaders.h"

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/SqliteDb.h"

#include <QLocale>
#include <QSaveFile>

#include <sqlite3.h>

#include <vector>

namespace datasel {

namespace {

constexpr long kReadError = 1001;

[[noreturn]] void Fail(const QString& message) { throw MrvnError(kReadError, "DataSelection", message.toStdString()); }

QString DecodeLine(QByteArray bytes)
{
    while (!bytes.isEmpty() && (bytes.back() == '\n' || bytes.back() == '\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

} // namespace

TextRecordReader::TextRecordReader(const QString& path, int separatorCode, bool hasNames)
    : m_file(path)
    , m_separator(separatorCode)
{
    if (!m_file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("The file %1 cannot be read: %2").arg(path, m_file.errorString()));
    // A UTF-8 byte-order mark is not part of the first value.
    const QByteArray head = m_file.peek(3);
    if (head == QByteArray("\xEF\xBB\xBF", 3))
        m_file.read(3);
    if (hasNames && ReadLine(m_namesLine))
        m_names = SplitLine(m_namesLine, m_separator);
}

bool TextRecordReader::ReadLine(QString& line)
{
    while (!m_file.atEnd()) {
        const QByteArray bytes = m_file.readLine();
        if (bytes.isEmpty() && m_file.error() != QFileDevice::NoError)
            Fail(QStringLiteral("The file %1 cannot be read: %2").arg(m_file.fileName(), m_file.errorString()));
        ++m_line;
        line = DecodeLine(bytes);
        if (!line.trimmed().isEmpty())
            return true;
    }
    return false;
}

bool TextRecordReader::Next(QStringList& values)
{
    QString line;
    if (!ReadLine(line))
        return false;
    values = SplitLine(line, m_separator);
    return true;
}

bool ReadFirstDataLine(const QString& path, bool hasNames, QString& line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.peek(3) == QByteArray("\xEF\xBB\xBF", 3))
        file.read(3);
    long wanted = hasNames ? 2 : 1;
    while (!file.atEnd()) {
        const QString text = DecodeLine(file.readLine());
        if (text.trimmed().isEmpty())
            continue;
        if (--wanted == 0) {
            line = text;
            return true;
        }
    }
    return false;
}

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
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
    const QString sep = SeparatorToString(separatorCode);
    for (qsizetype c = 0; c < width; ++c) {
        QStringList line;
        line.reserve(static_cast<qsizetype>(rows.size()));
        for (const QStringList& row : rows)
            line.append(row.value(c));
        out.write((line.join(sep) + QStringLiteral("\r\n")).toUtf8());
    }
    if (!out.commit())
        Fail(QStringLiteral("The file %1 cannot be written: %2").arg(target, out.errorString()));
}

// ---------------------------------------------------------------------------

QStringList TableRecordReader::Tables(const QString& databasePath)
{
    runfile::SqliteDb db(databasePath.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    auto st = db.Prepare("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                         "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    QStringList names;
    while (st.Step())
        names.append(QString::fromStdString(st.GetText(0)));
    return names;
}

QStringList TableRecordReader::Columns(const QString& databasePath, const QString& table)
{
    runfile::SqliteDb db(databasePath.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    // The table name is bound as a value; no name is pasted into the statement.
    auto st = db.Prepare("SELECT name FROM pragma_table_info(?)");
    st.Bind(1, table.toStdString());
    QStringList names;
    while (st.Step())
        names.append(QString::fromStdString(st.GetText(0)));
    return names;
}

TableRecordReader::TableRecordReader(const QString& databasePath, const QString& table, const QStringList& columns)
    : m_columns(columns)
{
    if (!Tables(databasePath).contains(table))
        Fail(QStringLiteral("The database has no table %1.").arg(table));
    const QStringList known = Columns(databasePath, table);
    if (columns.isEmpty())
        Fail(QStringLiteral("No columns are chosen."));
    std::string sql = "SELECT ";
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (!known.contains(columns[i]))
            Fail(QStringLiteral("The table %1 has no column %2.").arg(table, columns[i]));
        sql += (i ? ", " : "") + runfile::QuoteIdentifier(columns[i].toStdString());
    }
    sql += " FROM " + runfile::QuoteIdentifier(table.toStdString());
    m_db = std::make_unique<runfile::SqliteDb>(databasePath.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
    m_rows = std::make_unique<runfile::SqliteStatement>(m_db->Prepare(sql));
}

TableRecordReader::~TableRecordReader()
{
    m_rows.reset();
    m_db.reset();
}

bool TableRecordReader::Next(QStringList& values)
{
    if (!m_rows || !m_rows->Step())
        return false;
    const int n = m_rows->ColumnCount();
    values.resize(n);
    for (int c = 0; c < n; ++c) {
        switch (m_rows->ColumnType(c)) {
        case SQLITE_INTEGER: values[c] = QString::number(m_rows->GetInt64(c)); break;
        case SQLITE_FLOAT:
            values[c] = QString::number(m_rows->GetDouble(c), 'g', QLocale::FloatingPointShortest);
            break;
        case SQLITE_TEXT: values[c] = QString::fromStdString(m_rows->GetText(c)); break;
        default: values[c].clear(); break;
        }
    }
    return true;
}

} // namespace datasel
