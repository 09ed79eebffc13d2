/*
 * Runs SQL over a shared SQLite database object and hands results back in two forms. A query is
 * prepared and bound, then yields either a forward reader, which steps the live statement row by
 * row, or a recordset, which copies the whole result before it is returned. Readers share
 * ownership of the database with the connection, and Open swaps in a new database object, so a
 * reader keeps the one it started on. A reader needs ReadNext before its first value; a recordset
 * starts on its first row.
 */
#include "platform/core/SqliteConnection.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/NumberText.h"

#include <QMetaType>
#include <vector>

namespace core {

namespace {

runfile::SqliteStatement Prepare(runfile::SqliteDb& db, const QString& statement,
                                 const ISqliteConnection::Params& params)
{
    auto s = db.Prepare(statement.toStdString());
    // SQLite numbers parameters from 1, so params[0] goes to index 1 and params[2] to index 3.
    for (std::size_t i = 0; i < params.size(); ++i)
        SqliteConnection::BindValue(s, static_cast<int>(i) + 1, params[i]);
    return s;
}

QVariant ColumnValue(const runfile::SqliteStatement& s, int column)
{
    // These are SQLite's storage class codes: 1 integer, 2 float, 5 null. Text (3) and blob (4)
    // both take the default and become a QString.
    switch (s.ColumnType(column)) {
    case 1: return QVariant::fromValue<qlonglong>(s.GetInt64(column));
    case 2: return s.GetDouble(column);
    case 5: return {};
    default: return QString::fromStdString(s.GetText(column));
    }
}

// A reader keeps the database alive while it is open, so a reader outliving
// its connection object still reads safely.
class SqliteReader final : public ISqliteReader {
public:
    SqliteReader(std::shared_ptr<runfile::SqliteDb> db, runfile::SqliteStatement statement)
        : m_db(std::move(db))
        , m_statement(std::make_unique<runfile::SqliteStatement>(std::move(statement)))
    {}

    bool ReadNext() override
    {
        if (!m_statement)
            return false;
        // The result is kept because values can be read only while the last step gave a row;
        // before the first call and after the end they raise 3021.
        m_hasRow = m_statement->Step();
        return m_hasRow;
    }
    void Close() override
    {
        // A missing statement is what marks the reader closed: ReadNext then returns false,
        // FieldCount gives 0 and value reads raise 91.
        m_statement.reset();
        m_hasRow = false;
    }
    int FieldCount() const override { return m_statement ? m_statement->ColumnCount() : 0; }
    QString GetName(int column) const override { return QString::fromStdString(Row().ColumnName(column)); }
    long long GetLong(int column) const override { return Cell(column).GetInt64(column); }
    double GetDouble(int column) const override { return Cell(column).GetDouble(column); }
    QString GetText(int column) const override { return QString::fromStdString(Cell(column).GetText(column)); }
    bool IsNull(int column) const override { return Cell(column).IsNull(column); }

private:
    const runfile::SqliteStatement& Row() const
    {
        if (!m_statement)
            throw MrvnError(91, "SqliteReader", "The reader is closed.");
        return *m_statement;
    }
    const runfile::SqliteStatement& Cell(int column) const
    {
        const auto& s = Row();
        if (!m_hasRow)
            throw MrvnError(3021, "SqliteReader", "No current record.");
        if (column < 0 || column >= s.ColumnCount())
            throw MrvnError(9, "SqliteReader", "Subscript out of range");
        return s;
    }

    // Declared before the statement so that it is destroyed after it: members go in reverse order,
    // and a statement must not outlive its database.
    std::shared_ptr<runfile::SqliteDb> m_db;
    std::unique_ptr<runfile::SqliteStatement> m_statement;
    bool m_hasRow = false;
};

class SqliteRecordset final : public ISqliteRecordset {
public:
    explicit SqliteRecordset(runfile::SqliteStatement& s)
    {
        for (int c = 0; c < s.ColumnCount(); ++c)
            m_names.push_back(QString::fromStdString(s.ColumnName(c)));
        // The names were taken before the first step, so an empty result still has its fields; it
        // is at Eof from the start.
        while (s.Step()) {
            std::vector<QVariant> row;
            row.reserve(m_names.size());
            for (int c = 0; c < s.ColumnCount(); ++c)
                row.push_back(ColumnValue(s, c));
            m_rows.push_back(std::move(row));
        }
    }

    bool Eof() const override { return m_pos >= m_rows.size(); }
    void MoveNext() override
    {
        if (!Eof())
            ++m_pos;
    }
    int FieldCount() const override { return static_cast<int>(m_names.size()); }
    QString FieldName(int column) const override
    {
        if (column < 0 || column >= FieldCount())
            throw MrvnError(9, "SqliteRecordset", "Subscript out of range");
        return m_names[column];
    }
    QVariant Field(int column) const override
    {
        if (Eof())
            throw MrvnError(3021, "SqliteRecordset", "No current record.");
        if (column < 0 || column >= FieldCount())
            throw MrvnError(9, "SqliteRecordset", "Subscript out of range");
        return m_rows[m_pos][column];
    }
    // Case is ignored and the first of two equal names wins. The name is looked up before the row
    // is checked, so past the end an unknown name raises 3265 and a known one 3021.
    QVariant Field(const QString& name) const override
    {
        for (int c = 0; c < FieldCount(); ++c) {
            if (m_names[c].compare(name, Qt::CaseInsensitive) == 0)
                return Field(c);
        }
        throw MrvnError(3265, "SqliteRecordset", "Item not found in this collection: " + name.toStdString());
    }
    int RecordCount() const override { return static_cast<int>(m_rows.size()); }

private:
    std::vector<QString> m_names;
    std::vector<std::vector<QVariant>> m_rows;
    std::size_t m_pos = 0;
};

} // namespace

SqliteConnection::SqliteConnection(QObject* parent) : QObject(parent), m_db(std::make_shared<runfile::SqliteDb>()) {}

SqliteConnection::~SqliteConnection() = default;

bool SqliteConnection::Open(const QString& path)
{
    // A reader still open on the old file keeps the old database alive.
    m_db = std::make_shared<runfile::SqliteDb>();
    // m_db is already the new object here, so a failed open returns false with the previous
    // database given up, not kept.
    try {
        m_db->Open(path.toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        return true;
    } catch (const MrvnError&) {
        return false;
    }
}

bool SqliteConnection::IsOpen() const { return m_db->IsOpen(); }

void SqliteConnection::Close() { m_db->Close(); }

void SqliteConnection::Execute(const QString& statement, const Params& params)
{
    if (params.empty()) {
        m_db->Exec(statement.toStdString());
        return;
    }
    Prepare(*m_db, statement, params).Run();
}

std::unique_ptr<ISqliteReader> SqliteConnection::ExecuteQuery(const QString& statement, const Params& params)
{
    return std::make_unique<SqliteReader>(m_db, Prepare(*m_db, statement, params));
}

std::unique_ptr<ISqliteRecordset> SqliteConnection::ExecuteQueryEx(const QString& statement, const Params& params)
{
    auto s = Prepare(*m_db, statement, params);
    // The constructor reads all rows, so the local statement may end with this function.
    return std::make_unique<SqliteRecordset>(s);
}

bool SqliteConnection::TableExists(const QString& name) { return m_db->TableExists(name.toStdString()); }
void SqliteConnection::BeginTransaction() { m_db->Begin(); }
void SqliteConnection::Commit() { m_db->Commit(); }
void SqliteConnection::Rollback() { m_db->Rollback(); }

void SqliteConnection::BindValue(runfile::SqliteStatement& statement, int index, const QVariant& value)
{
    // Tested before the type, because a null QVariant can still carry one and would otherwise be
    // bound as an ordinary value.
    if (!value.isValid() || value.isNull()) {
        statement.BindNull(index);
        return;
    }
    switch (automation::NumberText::KindOf(value)) {
    // toLongLong turns true into 1 and false into 0.
    case automation::NumberText::Kind::Boolean:
    case automation::NumberText::Kind::Integer: statement.Bind(index, value.toLongLong()); break;
    case automation::NumberText::Kind::Floating: statement.Bind(index, value.toDouble()); break;
    default: statement.Bind(index, value.toString().toStdString()); break;
    }
}

} // namespace core
