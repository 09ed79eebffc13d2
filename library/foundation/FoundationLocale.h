#pragma once
#include "platform/shellbase/NumberText.h"

#include <QLocale>
#include <QString>

// Locale access of the run services, over the one number-text module: what is
// stored in a run uses the fixed en-GB locale, what the user sees and types
// uses the user's (default) locale.
namespace foundation::detail {

inline QLocale UserLocale()
{
    return shellbase::NumberText::UserLocale();
}

inline QLocale FixedLocale()
{
    return shellbase::NumberText::FixedLocale();
}

// The "ordinary" test of a text as a number: the user's locale, blanks around
// the number allowed.
inline bool ParseUserDouble(const QString& text, double& value)
{
    return shellbase::NumberText::ParseUser(text, value);
}

inline bool ParseFixedDouble(const QString& text, double& value)
{
    return shellbase::NumberText::ParseFixed(text, value);
}

inline QString UserDecimalSeparator()
{
    return UserLocale().decimalPoint();
}

} // namespace foundation::detail
