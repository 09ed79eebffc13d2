#pragma once
#include "platform/automation/NumberText.h"

#include <QLocale>
#include <QString>

// Locale access of the run services, over the one number-text module: what is
// stored in a run uses the fixed en-GB locale, what the user sees and types
// uses the user's (default) locale.
namespace foundation::detail {

inline QLocale UserLocale() { return automation::NumberText::UserLocale(); }

inline QLocale FixedLocale() { return automation::NumberText::FixedLocale(); }

// The "ordinary" test of a text as a number: the user's locale, blanks around
// the number allowed.
inline bool ParseUserDouble(const QString& text, double& value)
{
    return automation::NumberText::ParseUser(text, value);
}

inline bool ParseFixedDouble(const QString& text, double& value)
{
    return automation::NumberText::ParseFixed(text, value);
}

inline QString UserDecimalSeparator() { return UserLocale().decimalPoint(); }

} // namespace foundation::detail
