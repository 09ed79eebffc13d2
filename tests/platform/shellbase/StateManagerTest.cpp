/*
 * Checks the state manager against a small set of states given as XML. Each test loads a
 * configuration and hands it to Init; the first two then register a consumer that writes down
 * every change reported to it. What ApplyState does is judged by that list, so a test either
 * clears it between steps or counts on from the earlier total. The last test loads the program's
 * own configuration from the source folder instead.
 */
#include "platform/shellbase/StateManager.h"

#include "TestConfiguration.h"
#include "interfaces/IStateConsumer.h"
#include "interfaces/MrvnError.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

struct Recorder : IStateConsumer {
    void Init(IStateManager*) override {}
    void StateChanged(long id, long previous, long state) override { Changes.emplace_back(id, previous, state); }
    std::vector<std::tuple<long, long, long>> Changes;
};

const QString States = R"(<States>
  <State name="Default"><Command id="57600" state="1"/><Command id="57603" state="0"/></State>
  <State name="FileOpen"><Command id="57603" state="1"/></State>
  <State name="It's"><Command id="1" state="1"/></State>
</States>)";

TEST(StateManager, ReportsEachCommandWhoseStateChanges)
{
    TestConfiguration configuration({}, States);
    shellbase::StateManager manager;
    manager.Init(configuration.get());
    Recorder window;
    manager.Register(&window);

    manager.ApplyState("Default");
    using Change = std::tuple<long, long, long>;
    // A previous state of -1 means the command had none yet. The reports come in the order of the
    // commands in the XML.
    EXPECT_EQ(window.Changes, (std::vector<Change>{{57600, -1, 1}, {57603, -1, 0}}));

    window.Changes.clear();
    manager.ApplyState("FileOpen");
    // FileOpen does not name 57600, so that command keeps its 1 and only 57603 is reported.
    EXPECT_EQ(window.Changes, (std::vector<Change>{{57603, 0, 1}}));

    window.Changes.clear();
    manager.ApplyState("FileOpen"); // nothing changes: nothing is reported
    EXPECT_TRUE(window.Changes.empty());
    EXPECT_EQ(manager.CommandState(57603), 1);
    EXPECT_EQ(manager.CommandState(99), -1);

    manager.ApplyState("Default");
    EXPECT_EQ(window.Changes, (std::vector<Change>{{57603, 1, 0}}));
}

TEST(StateManager, UnknownStatesChangeNothingAndNamesAreBoundNotPasted)
{
    TestConfiguration configuration({}, States);
    shellbase::StateManager manager;
    manager.Init(configuration.get());
    Recorder window;
    manager.Register(&window);
    manager.ApplyState("NoSuchState");
    // Names are matched by case, so this is not Default.
    manager.ApplyState("default");
    EXPECT_TRUE(window.Changes.empty());
    // An apostrophe would end a quoted literal if the name were pasted into a query. Command 1
    // goes from -1 to 1, the one change counted below.
    manager.ApplyState("It's");
    EXPECT_EQ(window.Changes.size(), 1u);

    manager.Unregister(&window);
    manager.ApplyState("Default");
    EXPECT_EQ(window.Changes.size(), 1u);
}

TEST(StateManager, ABadCommandIdRaisesAtInit)
{
    TestConfiguration configuration({}, R"(<States><State name="X"><Command id="abc" state="1"/></State></States>)");
    shellbase::StateManager manager;
    EXPECT_THROW(manager.Init(configuration.get()), MrvnError);
}

TEST(StateManager, TheShippedStatesParse)
{
    shellbase::ConfigurationSettings configuration;
    configuration.Load(QStringLiteral(MRVN_SOURCE_DIR "/config/Morvane5.config.xml"));
    shellbase::StateManager manager;
    manager.Init(&configuration);
    for (const char* name : {"Default", "FileOpen", "ModelReady", "ModelNotReady", "NoTestingSet", "CanCopy",
                             "CannotCopy", "CanPrint", "CannotPrint"})
        EXPECT_TRUE(manager.HasState(name)) << name;
}

} // namespace
