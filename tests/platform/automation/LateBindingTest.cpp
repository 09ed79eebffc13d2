/*
 * Drives a small QObject by member names given as text, through Call, Get and Let, and checks how
 * arguments are converted and which error number a failure raises. Target keeps what reaches it in
 * public fields, so a test can compare a late-bound call with its effect. The last test uses the
 * same class to check which names TLIHelper takes for readable properties.
 */
#include "platform/automation/LateBinding.h"
#include "support/ErrorNumber.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/TLIHelper.h"

#include <gtest/gtest.h>

namespace {

// Q_PROPERTY and Q_INVOKABLE put these members into the meta-object, where they can be found by
// name. As the class stands in a .cpp file, the .moc include at the end is needed. Caption has no
// WRITE, and Enabled is a method only; the tests rely on both.
class Target : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Locked READ Locked WRITE SetLocked)
    Q_PROPERTY(QString Caption READ Caption)
    Q_PROPERTY(int Count MEMBER m_count)

public:
    bool Locked() const { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }
    QString Caption() const { return QStringLiteral("Main"); }

    Q_INVOKABLE void Init() { ++m_initCalls; }
    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE QVariant Echo(const QVariant& v) { return v; }
    Q_INVOKABLE QString Join(const QString& a, double b) { return a + QString::number(b); }
    Q_INVOKABLE void Enabled(bool value) { m_enabled = value; }
    Q_INVOKABLE int Show(int modal, QObject* owner)
    {
        m_owner = owner;
        return modal;
    }
    Q_INVOKABLE void Adopt(Target* child) { m_child = child; }

    QObject* m_owner = nullptr;
    Target* m_child = nullptr;

    bool m_locked = false;
    bool m_enabled = true;
    int m_count = 0;
    int m_initCalls = 0;
};

TEST(LateBinding, CallsMethodsByNameWithConvertedArguments)
{
    Target t;
    automation::Call(&t, "Init");
    automation::Call(&t, "init"); // letter case is ignored
    EXPECT_EQ(t.m_initCalls, 2);
    // The text "3" is converted to the int that Add declares, so the sum is 5.
    EXPECT_EQ(automation::Call(&t, "Add", {2, QStringLiteral("3")}).toInt(), 5);
    EXPECT_EQ(automation::Call(&t, "Echo", {QStringLiteral("x")}).toString(), "x");
    EXPECT_EQ(automation::Call(&t, "Join", {QStringLiteral("v"), 1.5}).toString(), "v1.5");
}

TEST(LateBinding, PassesObjectsAsPointers)
{
    Target t;
    Target other;
    EXPECT_EQ(automation::Call(&t, "Show", {1, QVariant::fromValue<QObject*>(&other)}).toInt(), 1);
    EXPECT_EQ(t.m_owner, &other);
    // The variant holds a plain QObject pointer while Adopt wants a Target, so the object's real
    // class decides whether the call goes through.
    automation::Call(&t, "Adopt", {QVariant::fromValue<QObject*>(&other)});
    EXPECT_EQ(t.m_child, &other);
    // An object of another class is refused, not passed as the wrong type.
    QObject plain;
    EXPECT_THROW(automation::Call(&t, "Adopt", {QVariant::fromValue<QObject*>(&plain)}), MrvnError);
}

TEST(LateBinding, GetsAndLetsPropertiesByName)
{
    Target t;
    automation::Let(&t, "Locked", true);
    EXPECT_TRUE(t.m_locked);
    EXPECT_TRUE(automation::Get(&t, "locked").toBool());
    EXPECT_EQ(automation::Get(&t, "Caption").toString(), "Main");
    automation::Let(&t, "Count", QStringLiteral("7"));
    EXPECT_EQ(t.m_count, 7);
    // A let of a one-argument method where there is no such property.
    automation::Let(&t, "Enabled", false);
    EXPECT_FALSE(t.m_enabled);
}

TEST(LateBinding, FailuresRaiseTheAutomationErrors)
{
    Target t;
    // 91 is raised for a null object, 438 for an unknown member, a wrong number of arguments or a
    // let of a read-only property, and 13 for text that does not convert.
    EXPECT_EQ(ErrorNumberOf([&] { automation::Call(nullptr, "Init"); }), 91);
    EXPECT_EQ(ErrorNumberOf([&] { automation::Call(&t, "Missing"); }), 438);
    EXPECT_EQ(ErrorNumberOf([&] { automation::Call(&t, "Add", {1}); }), 438);
    EXPECT_EQ(ErrorNumberOf([&] { automation::Call(&t, "Add", {QStringLiteral("one"), 2}); }), 13);
    EXPECT_EQ(ErrorNumberOf([&] { automation::Let(&t, "Caption", QStringLiteral("x")); }), 438);
    EXPECT_EQ(ErrorNumberOf([&] { automation::Get(&t, "Nothing"); }), 438);
}

TEST(TLIHelper, CountsOnlyReadableProperties)
{
    Target t;
    EXPECT_TRUE(automation::TLIHelper::HasProperty(&t, "caption"));
    EXPECT_TRUE(automation::TLIHelper::HasProperty(&t, "LOCKED"));
    EXPECT_FALSE(automation::TLIHelper::HasProperty(&t, "Init"));
    EXPECT_FALSE(automation::TLIHelper::HasProperty(&t, "Enabled"));
    EXPECT_FALSE(automation::TLIHelper::HasProperty(nullptr, "Caption"));
}

} // namespace

#include "LateBindingTest.moc"
