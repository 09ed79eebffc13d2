/*
 * Registers one factory per core class under a fixed text name, so that callers can create the
 * classes through the class registry as plain QObjects. The calls run during static
 * initialization.
 */
#include "platform/automation/ClassRegistry.h"
#include "platform/core/ColumnSelection.h"
#include "platform/core/DataTable.h"
#include "platform/core/ErrorHandler.h"
#include "platform/core/Run.h"
#include "platform/core/RunTreeStore.h"
#include "platform/core/SqliteConnection.h"

// The core's classes that callers create by class name. Registered when the
// library holding this layer is loaded.
namespace {

// T must derive from QObject and take its parent in the constructor; the parent, when given, owns
// the new object.
template <typename T>
void RegisterClass(const char* name)
{
    automation::ClassRegistry::Instance().Register(QString::fromLatin1(name),
                                                   [](QObject* parent) -> QObject* { return new T(parent); });
}

const bool kRegistered = [] {
    RegisterClass<core::Run>("MRVN5Core.Run");
    RegisterClass<core::SqliteConnection>("MRVN5Core.SqliteConnection");
    RegisterClass<core::RunTreeStore>("MRVN5Core.RunTreeStore");
    RegisterClass<core::ErrorHandler>("MRVN5Core.ErrorHandler");
    RegisterClass<core::ColumnSelection>("MRVN5Core.ColumnSelection");
    RegisterClass<core::DataTable>("MRVN5Core.DataTable");
    return true;
}();

} // namespace
