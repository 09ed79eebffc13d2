/*
 * Checks that an object is recognised as an error reporter by its runtime type, even through a
 * pointer to a base unrelated to IErrorReporter, and that the interface obtained reaches that
 * object's own flag and message. Plain objects and null pointers are turned down.
 */
#include "library/foundation/ErrorReporterHelper.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace foundation;

namespace {
class Plain {
public:
    // The virtual destructor makes Plain polymorphic, which a dynamic_cast from it to a sibling
    // base requires.
    virtual ~Plain() = default;
};

class Reporting final : public Plain, public IErrorReporter {
public:
    bool HasErrors() const override { return m_has; }
    void SetHasErrors(bool v) override { m_has = v; }
    QString ErrorMessage() const override { return m_message; }
    void SetErrorMessage(const QString& v) override { m_message = v; }

private:
    bool m_has = false;
    QString m_message;
};
} // namespace

TEST(ErrorReporterHelper, AnswersOnlyForReporters)
{
    Plain plain;
    Reporting reporting;
    reporting.SetHasErrors(true);
    reporting.SetErrorMessage("3 rows skipped");
    const Plain* asBase = &reporting;
    EXPECT_FALSE(ErrorReporterHelper::IsErrorReporter(&plain));
    EXPECT_FALSE(ErrorReporterHelper::IsErrorReporter(static_cast<const Plain*>(nullptr)));
    EXPECT_TRUE(ErrorReporterHelper::IsErrorReporter(asBase));
    // Casting const away is legal because the object behind asBase was not declared const.
    IErrorReporter* reporter = ErrorReporterHelper::AsErrorReporter(const_cast<Plain*>(asBase));
    ASSERT_NE(reporter, nullptr);
    EXPECT_TRUE(reporter->HasErrors());
    EXPECT_EQ(reporter->ErrorMessage(), QString("3 rows skipped"));
    EXPECT_EQ(ErrorReporterHelper::AsErrorReporter(&plain), nullptr);
}
