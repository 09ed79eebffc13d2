#include "library/foundation/ParamsSharedLib.h"
#include "interfaces/MrvnError.h"

#include "FakeRun.h"

#include <gtest/gtest.h>

using foundation::ParamsSharedLib;

TEST(ParamsSharedLib, InvalidKeysRaise25474AndChangeNothing)
{
    MemoryRunParameters store;
    for (const QString& key : {QString(), QString("nohash")}) {
        try {
            ParamsSharedLib::AddUpdateParam(key, 1, kParamLong, &store);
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
    ParamsSharedLib::AddUpdateParam("set_gen#Genes", 3, kParamLong, &store);
    ASSERT_NE(store.Find("set_gen#Genes"), nullptr);
    EXPECT_EQ(store.Find("set_gen#Genes")->Type, kParamLong);

    ParamsSharedLib::AddUpdateParam("set_gen#Genes", "three", kParamString, &store);
    EXPECT_EQ(store.Find("set_gen#Genes")->Type, kParamString);
    EXPECT_EQ(store.Find("set_gen#Genes")->Value, QVariant("three"));
    EXPECT_EQ(store.AddCount, 1);
}

TEST(ParamsSharedLib, AKeyWithASecondHashIsStoredUnderTheWholeName)
{
    // Read back by the same key it was written with, as the run's adders do.
    MemoryRunParameters store;
    ParamsSharedLib::AddUpdateParam("run_status#Chart#2", "x", kParamString, &store);
    EXPECT_TRUE(store.Exists("run_status#Chart#2"));
    ParamsSharedLib::AddUpdateParam("run_status#Chart#2", "y", kParamString, &store);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Find("run_status#Chart#2")->Value, QVariant("y"));
}
