/*
 * Builds an SQLite file with three tables: TemplateInfo with a single row that carries the
 * version, and RunParameters and FunctionSet without rows. Failures are raised as MrvnError, 5301
 * when the file cannot be opened and 5302 when a statement fails, for instance because the tables
 * exist already.
 */
#include "platform/wizard/EmptyRunFile.h"

#include "interfaces/MrvnError.h"

#include <sqlite3.h>

namespace wizard {

// Interim: the run library's own schema replaces these statements.
void EmptyRunFile::Create(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, so it is closed here too;
        // closing a null one does nothing.
        sqlite3_close(db);
        throw MrvnError(5301, "MRVN5RunWizard.EmptyRunFile", "cannot create " + path);
    }
    const char* schema =
        "CREATE TABLE TemplateInfo (name TEXT, description TEXT, version TEXT);"
        "INSERT INTO TemplateInfo VALUES ('', '', '5.0');"
        "CREATE TABLE RunParameters (Id INTEGER PRIMARY KEY, namespace TEXT, element TEXT, valtype INTEGER, "
        "valtype2 INTEGER, intvalue INTEGER, floatvalue FLOAT, longtextvalue TEXT);"
        "CREATE TABLE FunctionSet (idx INTEGER, type TEXT, name TEXT, arity INTEGER, selected INTEGER, "
        "editable INTEGER, shortdef TEXT, symbol TEXT, weight INTEGER, itemtype INTEGER, paramlst TEXT, definition TEXT);";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, schema, nullptr, nullptr, &error);
    // The text is copied before sqlite3_free releases it, and the connection is closed before the
    // throw, so neither leaks.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw MrvnError(5302, "MRVN5RunWizard.EmptyRunFile", message);
}

} // namespace wizard
