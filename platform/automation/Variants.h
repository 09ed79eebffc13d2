#pragma once
#include <QObject>
#include <QString>
#include <QVariant>

namespace automation {

// Conversions of late-bound values, as callers by name expect them: an
// empty variant is "nothing", whole numbers round halves to even, texts are
// read as numbers when they hold one, and anything else raises MrvnError 13
// (type mismatch).
class Variants final {
public:
    Variants() = delete;

    // No value: an invalid or a null variant.
    static bool IsEmpty(const QVariant& value);
    // A number type, or a text that reads as a number ("." or the user's
    // separator).
    static bool IsNumeric(const QVariant& value);
    // A QObject travelling as QObject* (nullptr otherwise).
    static QObject* ToObject(const QVariant& value);

    // Empty gives 0; a number rounds halves to even; raises 13 otherwise or
    // beyond the 32-bit range.
    static long ToLong(const QVariant& value);
    // Empty gives 0; raises 13 for a non-number.
    static double ToDouble(const QVariant& value);
    // True/False texts in any letter case, numbers (0 is False); empty gives
    // False; raises 13 otherwise.
    static bool ToBool(const QVariant& value);
    // Empty gives the empty text; booleans read "True"/"False".
    static QString ToText(const QVariant& value);
};

} // namespace automation
