#include "platform/automation/ClassRegistry.h"

#include <gtest/gtest.h>

namespace {

class Probe : public QObject {
public:
    using QObject::QObject;
};

TEST(ClassRegistry, CreatesByExactNameOnly)
{
    auto& registry = automation::ClassRegistry::Instance();
    registry.Register(QStringLiteral("Test.Probe"), [](QObject* parent) { return new Probe(parent); });

    QObject parent;
    QObject* made = registry.Create(QStringLiteral("Test.Probe"), &parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), &parent);
    EXPECT_EQ(registry.Create(QStringLiteral("test.probe")), nullptr);
    EXPECT_EQ(registry.Create(QStringLiteral("Test.Missing")), nullptr);
}

} // namespace
