/*
 * Checks how AddUpdateParam writes run parameters into an in-memory store: one entry per key, with
 * value and type both replaced when the key is already there. A key without a hash raises an error
 * and leaves the store as it was.
 */
#include "library/foundation/ParamsSharedLib.h"
#include "interfaces/MrvnError.h"
#include "platform/core/runfile/keys/General.h"
#include "support/MadeUpKey.h"

#include "FakeRun.h"

#include <gtest/gtest.h>

namespace keys = runfile::keys;

using foundation::ParamsSharedLib;

TEST(ParamsSharedLib, InvalidKeysRaise25474AndChangeNothing)
{
    MemoryRunParameters store;
    for (const QString& key : {QString(), QString("nohash")}) {
        try {
            ParamsSharedLib::AddUpdateParam(key, 1, kParamLong, &store);
            // Reached only when no error was raised. FAIL leaves the test at once, so the next key
            // is not tried.
            FAIL() << key.toStdString();
        } catch (const MrvnError& e) {
            EXPECT_EQ(e.Number(), 25474);
            EXPECT_EQ(e.Source(), "ZEBUtilitiesUI::AddUpdateParam");
            EXPECT_EQ(e.Description(), "Invalid key: " + key.toStdString());
        }
    }
    EXPECT_EQ(store.Count(), 0);
}

TEST(ParamsSharedLib, AddsOrReplacesValueAndType)
{
    MemoryRunParameters store;
    ParamsSharedLib::AddUpdateParam(keys::kGenes, 3, kParamLong, &store);
    ASSERT_NE(store.Find(keys::kGenes), nullptr);
    EXPECT_EQ(store.Find(keys::kGenes)->Type, kParamLong);

    ParamsSharedLib::AddUpdateParam(keys::kGenes, "three", kParamString, &store);
    EXPECT_EQ(store.Find(keys::kGenes)->Type, kParamString);
    EXPECT_EQ(store.Find(keys::kGenes)->Value, QVariant("three"));
    // Two calls but one add: the second call has to change the entry in place.
    EXPECT_EQ(store.AddCount, 1);
}

TEST(ParamsSharedLib, AKeyWithASecondHashIsStoredUnderTheWholeName)
{
    // Read back by the same key it was written with, as the run's adders do.
    MemoryRunParameters store;
    // The name part holds a hash of its own, so only a split at the first hash keeps "Chart#2"
    // whole.
    const QString key = QString::fromStdString(MadeUpKey("run_status", "Chart#2"));
    ParamsSharedLib::AddUpdateParam(key, "x", kParamString, &store);
    EXPECT_TRUE(store.Exists(key));
    ParamsSharedLib::AddUpdateParam(key, "y", kParamString, &store);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Find(key)->Value, QVariant("y"));
}
