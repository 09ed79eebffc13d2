#pragma once
// Whether a connection holds a run file's right to write: a write let go of
// whose transaction is still open holds it until it has rolled back.
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

// True when another connection holds the right to write the SQLite file at
// `path` (a new connection is refused it at once); false when it could be
// taken (it is given back at once). Fails the case when the file cannot be
// opened.
inline bool WriteLockHeld(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return false;
    }
    sqlite3_busy_timeout(db, 0);
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY;
}

} // namespace testsupport
