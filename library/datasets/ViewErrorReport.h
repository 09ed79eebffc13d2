#pragma once
#include "interfaces/IErrorReporter.h"

namespace datasets {

// The error flag and message a view carries from the calculation that filled
// it: two stored values, false and empty until someone sets them.
class ViewErrorReport : public IErrorReporter {
public:
    bool HasErrors() const override { return m_hasErrors; }
    void SetHasErrors(bool value) override { m_hasErrors = value; }
    QString ErrorMessage() const override { return m_message; }
    void SetErrorMessage(const QString& value) override { m_message = value; }

private:
    bool m_hasErrors = false;
    QString m_message;
};

} // namespace datasets
