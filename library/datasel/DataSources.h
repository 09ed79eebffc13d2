#pragma once
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// What the data-selection controls hand out: the chosen source and the chosen
// columns, and the separator codes their text sources share with the scoring
// output.
namespace datasel {

// Separator codes of text sources and of the scoring output.
namespace separator {
inline constexpr int kSpace = 0, kTab = 1, kComma = 2, kSemicolon = 3, kPipe = 4;
inline constexpr int kCount = 5;
} // namespace separator

// The text of a separator code (" ", "\t", ",", ";", "|"); empty for another code.
QString SeparatorToString(int code);
// The code of a separator character; -1 for another one.
int SeparatorCode(QChar c);
// "Space", "Tab", "Comma", "Semicolon", "Pipe".
QStringList SeparatorCaptions();

// Kinds of source.
namespace sourcekind {
inline constexpr long kTextFile = 1, kDatabaseTable = 2, kMemoryRows = 8;
} // namespace sourcekind

// How a text file lays out its records.
namespace layout {
inline constexpr long kRecordsInRows = 1, kRecordsInColumns = 2;
} // namespace layout

// Where a database source lives, for Qt SQL: the driver (driver::kSqlite,
// kPostgreSql, kMySql, kOdbc), and either the database file (SQLite) or the
// server's database with its host, port and account. For ODBC, Database is
// the data source name or a connection string of unixODBC.
namespace driver {
inline constexpr const char* kSqlite = "QSQLITE";
inline constexpr const char* kPostgreSql = "QPSQL";
inline constexpr const char* kMySql = "QMYSQL"; // MariaDB as well
inline constexpr const char* kOdbc = "QODBC";
} // namespace driver

struct DatabaseConnection {
    QString Driver = QLatin1String(driver::kSqlite);
    QString Database;
    QString Host; // or the local socket: its folder (PostgreSQL), the socket file (MariaDB)
    int Port = -1; // -1: the driver's own
    QString User;
    QString Password;

    bool IsFile() const { return Driver == QLatin1String(driver::kSqlite); }
    // What the user sees of it: the file, or driver, host and database.
    QString Describe() const;
};

// The drivers a database source may use, with their captions, in the order
// they are offered; Available tells whether Qt SQL has the driver here.
struct DriverChoice {
    const char* Name;
    const char* Caption;
};
const std::vector<DriverChoice>& DatabaseDrivers();
bool DriverAvailable(const QString& name);

// The source a data-selection control has chosen.
class ISourceDescriptor {
public:
    virtual ~ISourceDescriptor() = default;
    virtual long Kind() const = 0;
    // The text file or the database file.
    virtual QString FilePath() const = 0;
    // Text files: whether the first line holds the variable names.
    virtual bool HasNames() const = 0;
    // Text files: the separator code.
    virtual void GetSeparator(long& code) const = 0;
    // Databases: the chosen table.
    virtual QString TableName() const = 0;
    // Databases: where the database lives (by default the SQLite file FilePath).
    virtual DatabaseConnection Connection() const
    {
        DatabaseConnection c;
        c.Database = FilePath();
        return c;
    }
    // Rows held in memory (kind kMemoryRows): lines separated by LF, the
    // first line the names, values separated by tabs; the names alone in
    // header, separated by tabs. False for other sources.
    virtual bool GetMemoryData(QString& data, QString& header) const
    {
        data.clear();
        header.clear();
        return false;
    }
};

// The columns a data-selection control has chosen, in order.
class IColumnSelection {
public:
    virtual ~IColumnSelection() = default;
    virtual long Count() const = 0;
    virtual QString Name(long index) const = 0;
    virtual QStringList Names() const = 0;
};

// Plain implementations.
struct SourceDescriptor final : ISourceDescriptor {
    long SourceKind = sourcekind::kTextFile;
    QString Path;
    bool Names = false;
    long Separator = separator::kComma;
    QString Table;
    std::optional<DatabaseConnection> Database; // none: the SQLite file Path
    QString MemoryData;
    QString MemoryHeader;

    long Kind() const override { return SourceKind; }
    QString FilePath() const override { return Path; }
    bool HasNames() const override { return Names; }
    void GetSeparator(long& code) const override { code = Separator; }
    QString TableName() const override { return Table; }
    DatabaseConnection Connection() const override
    {
        return Database ? *Database : ISourceDescriptor::Connection();
    }
    bool GetMemoryData(QString& data, QString& header) const override
    {
        data = MemoryData;
        header = MemoryHeader;
        return SourceKind == sourcekind::kMemoryRows;
    }
};

struct ColumnSelection final : IColumnSelection {
    QStringList Columns;
    long Count() const override { return Columns.size(); }
    QString Name(long index) const override { return Columns.value(index); }
    QStringList Names() const override { return Columns; }
};

} // namespace datasel
