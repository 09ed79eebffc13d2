#include "library/datasel/DataSources.h"

#include <QSqlDatabase>

namespace datasel {

QString DatabaseConnection::Describe() const
{
    if (IsFile())
        return Database;
    QString where = Host.isEmpty() ? QStringLiteral("localhost") : Host;
    if (Port > 0)
        where += QStringLiteral(":%1").arg(Port);
    for (const DriverChoice& d : DatabaseDrivers())
        if (Driver == QLatin1String(d.Name))
            return QStringLiteral("%1: %2 on %3").arg(QLatin1String(d.Caption), Database, where);
    return Database;
}

const std::vector<DriverChoice>& DatabaseDrivers()
{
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
    for (int code = 0; code < separator::kCount; ++code)
        if (SeparatorToString(code) == QString(c))
            return code;
    return -1;
}

QStringList SeparatorCaptions()
{
    return {QStringLiteral("Space"), QStringLiteral("Tab"), QStringLiteral("Comma"), QStringLiteral("Semicolon"),
            QStringLiteral("Pipe")};
}

QStringList SplitLine(const QString& line, int separatorCode)
{
    QStringList cells;
    const bool blanks = separatorCode == separator::kSpace;
    const QString sepText = SeparatorToString(separatorCode);
    const QChar sep = sepText.isEmpty() ? QChar(u',') : sepText.front();
    const qsizetype n = line.size();
    qsizetype i = 0;
    if (blanks) {
        while (i < n && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i == n)
            return cells;
    }
    QString cell;
    for (;;) {
        cell.clear();
        if (i < n && line[i] == u'"') {
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line[i++];
            }
            // Anything between the closing quote and the separator belongs to the cell.
            while (i < n && !(blanks ? (line[i] == u' ' || line[i] == u'\t') : line[i] == sep))
                cell += line[i++];
        } else {
            const qsizetype start = i;
            while (i < n && !(blanks ? (line[i] == u' ' || line[i] == u'\t') : line[i] == sep))
                ++i;
            cell = line.mid(start, i - start);
        }
        cells.append(cell);
        if (i >= n)
            break;
        if (blanks) {
            while (i < n && (line[i] == u' ' || line[i] == u'\t'))
                ++i;
            if (i == n)
                break;
        } else {
            ++i; // the separator
        }
    }
    return cells;
}

} // namespace datasel
