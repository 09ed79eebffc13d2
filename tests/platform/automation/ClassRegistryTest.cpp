/*
 * Checks that the class registry makes objects by name and lets a caller swap a factory for a
 * while. Both tests take the registry from Instance() and use class names of their own, so neither
 * disturbs the other. Probe and Stand differ only in type, which lets dynamic_cast tell which
 * factory made an object.
 */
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
    // The parent owns the object and deletes it at the end of the test.
    EXPECT_EQ(made->parent(), &parent);
    EXPECT_EQ(registry.Create(QStringLiteral("test.probe")), nullptr);
    EXPECT_EQ(registry.Create(QStringLiteral("Test.Missing")), nullptr);
}

class Stand : public QObject {
public:
    using QObject::QObject;
};

// A class replaced for a while gets its earlier factory back, and a class
// that had none is gone again.
TEST(ClassRegistry, AReplacedFactoryIsAnsweredToPutItBack)
{
    auto& registry = automation::ClassRegistry::Instance();
    // Register answers the factory it replaced, which is empty, and so false, for a new name.
    EXPECT_FALSE(registry.Register(QStringLiteral("Test.Original"), [](QObject* p) { return new Probe(p); }));
    auto original =
        registry.Register(QStringLiteral("Test.Original"), [](QObject* p) { return new Stand(p); });
    ASSERT_TRUE(original);
    QObject parent;
    EXPECT_NE(dynamic_cast<Stand*>(registry.Create(QStringLiteral("Test.Original"), &parent)), nullptr);
    EXPECT_TRUE(registry.Register(QStringLiteral("Test.Original"), std::move(original)));
    EXPECT_NE(dynamic_cast<Probe*>(registry.Create(QStringLiteral("Test.Original"), &parent)), nullptr);

    EXPECT_FALSE(registry.Register(QStringLiteral("Test.ForAWhile"), [](QObject* p) { return new Stand(p); }));
    // Registering an empty factory removes the name.
    EXPECT_TRUE(registry.Register(QStringLiteral("Test.ForAWhile"), {}));
    EXPECT_FALSE(registry.Contains(QStringLiteral("Test.ForAWhile")));
    EXPECT_EQ(registry.Create(QStringLiteral("Test.ForAWhile"), &parent), nullptr);
}

} // namespace
