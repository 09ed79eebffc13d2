/*
 * Writes small input files and reads SQLite results back as text for tests. Param builds a
 * RunParameters lookup for QueryOne, which takes the first row from Query; each Query opens and
 * closes its own read-only connection.
 */
#pragma once
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace wizardtest {

inline QString WriteText(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    // The QFile destructor flushes and closes on return, so the caller gets the path of a finished
    // file.
    return path;
}

inline QString BinDir() { return QStringLiteral(MRVN_BIN_DIR); }
inline QString TemplatePath(const QString& file) { return BinDir() + QStringLiteral("/templates/") + file; }

// First column of every row of a query, as text.
inline std::vector<std::string> Query(const QString& path, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, so it is closed here too.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

inline std::string QueryOne(const QString& path, const std::string& sql)
{
    const auto rows = Query(path, sql);
    return rows.empty() ? std::string("<none>") : rows.front();
}

inline std::string Param(const QString& path, const std::string& ns, const std::string& element, const char* column)
{
    return QueryOne(path, std::string("SELECT ") + column + " FROM RunParameters WHERE namespace = '" + ns
                              + "' AND element = '" + element + "'");
}

} // namespace wizardtest
