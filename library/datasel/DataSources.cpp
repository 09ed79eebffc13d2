/*
 * Holds the lookups shared by the data-selection controls: the offered database drivers, the
 * separator codes with their characters and captions, and the text that describes a connection.
 */
#include "library/datasel/DataSources.h"

#include <QSqlDatabase>

namespace datasel {

QString DatabaseConnection::Describe() const
{
    if (IsFile())
        return Database;
    QString where = Host.isEmpty() ? QStringLiteral("localhost") : Host;
    // A port of -1 is left out, so a database sales on the default host reads "PostgreSQL: sales
    // on localhost", and with port 5433 "PostgreSQL: sales on localhost:5433".
    if (Port > 0)
        where += QStringLiteral(":%1").arg(Port);
    for (const DriverChoice& d : DatabaseDrivers())
        if (Driver == QLatin1String(d.Name))
            return QStringLiteral("%1: %2 on %3").arg(QLatin1String(d.Caption), Database, where);
    return Database;
}

const std::vector<DriverChoice>& DatabaseDrivers()
{
    // Static, so the returned reference stays valid for the whole run.
    static const std::vector<DriverChoice> drivers{{driver::kSqlite, "SQLite file"},
                                                   {driver::kPostgreSql, "PostgreSQL"},
                                                   {driver::kMySql, "MariaDB / MySQL"},
                                                   {driver::kOdbc, "ODBC data source"}};
    return drivers;
}

bool DriverAvailable(const QString& name) { return QSqlDatabase::isDriverAvailable(name); }

QString SeparatorToString(int code)
{
    switch (code) {
    case separator::kSpace: return QStringLiteral(" ");
    case separator::kTab: return QStringLiteral("\t");
    case separator::kComma: return QStringLiteral(",");
    case separator::kSemicolon: return QStringLiteral(";");
    case separator::kPipe: return QStringLiteral("|");
    default: return QString();
    }
}

int SeparatorCode(QChar c)
{
    // Searches through SeparatorToString, so the two directions cannot disagree; a new code also
    // needs a higher kCount.
    for (int code = 0; code < separator::kCount; ++code)
        if (SeparatorToString(code) == QString(c))
            return code;
    return -1;
}

QStringList SeparatorCaptions()
{
    // The position of a caption is its separator code.
    return {QStringLiteral("Space"), QStringLiteral("Tab"), QStringLiteral("Comma"), QStringLiteral("Semicolon"),
            QStringLiteral("Pipe")};
}

} // namespace datasel
