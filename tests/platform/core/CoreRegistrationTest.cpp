/*
 * Checks that the class registry creates an object for each listed name, and that the run and the
 * connection can be reached through their interfaces.
 */
#include "interfaces/IRun.h"
#include "interfaces/ISqliteConnection.h"
#include "platform/automation/ClassRegistry.h"

#include <gtest/gtest.h>
#include <memory>

TEST(CoreRegistration, ClassesAreCreatedByTheirNames)
{
    auto& registry = automation::ClassRegistry::Instance();
    for (const char* name : {"MRVN5Core.Run", "MRVN5Core.SqliteConnection", "MRVN5Core.RunTreeStore",
                             "MRVN5Core.ErrorHandler", "MRVN5Core.ColumnSelection", "MRVN5Core.DataTable"}) {
        // The caller owns what Create returns, so the object is deleted at the end of each pass.
        std::unique_ptr<QObject> object(registry.Create(name));
        EXPECT_NE(object, nullptr) << name;
    }
    std::unique_ptr<QObject> run(registry.Create("MRVN5Core.Run"));
    EXPECT_NE(dynamic_cast<IRun*>(run.get()), nullptr);
    std::unique_ptr<QObject> connection(registry.Create("MRVN5Core.SqliteConnection"));
    EXPECT_NE(dynamic_cast<ISqliteConnection*>(connection.get()), nullptr);
}
