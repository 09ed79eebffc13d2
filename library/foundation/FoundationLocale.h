#pragma once
#include <QLocale>
#include <QString>

// Locale access of the run services. Numbers stored in a run use the fixed
// en-GB locale; what the user sees and types uses the user's (default) locale.
// Kept in one place so the services follow LocalizationLib once it answers.
namespace foundation::detail {

inline QLocale UserLocale()
{
    return QLocale();
}

inline QLocale FixedLocale()
{
    QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The "ordinary" test of a text as a number: the user's locale, blanks around
// the number allowed.
inline bool ParseUserDouble(const QString& text, double& value)
{
    bool ok = false;
    value = UserLocale().toDouble(text.trimmed(), &ok);
    return ok;
}

inline bool ParseFixedDouble(const QString& text, double& value)
{
    bool ok = false;
    value = FixedLocale().toDouble(text.trimmed(), &ok);
    return ok;
}

inline QString UserDecimalSeparator()
{
    return UserLocale().decimalPoint();
}

} // namespace foundation::detail
