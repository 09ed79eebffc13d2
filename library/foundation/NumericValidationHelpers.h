#pragma once
#include <QString>

#include <cstdint>

class QLineEdit;

namespace foundation {

// Keeps number fields clean: key filters decide per typed character whether a
// field takes it (the code back, or 0 to swallow it); text checks repair a
// field's text when it loses the focus. Everything follows the user's locale.
class NumericValidationHelpers final {
public:
    NumericValidationHelpers() = delete;

    static constexpr std::uint16_t KeyBackspace = 8;
    static constexpr std::uint16_t KeyEnter = 13;

    static std::uint16_t FilterDigitKey(std::uint16_t key);
    static std::uint16_t FilterSignedIntegerKey(std::uint16_t key);
    static std::uint16_t FilterBinaryKey(std::uint16_t key);
    static std::uint16_t FilterScientificKey(std::uint16_t key);
    static std::uint16_t FilterRealKey(std::uint16_t key);
    static std::uint16_t FilterSignedRealKey(std::uint16_t key);
    static std::uint16_t FilterPositiveRealKey(std::uint16_t key);

    // Each returns True when it had to write the default into the field.
    static bool ValidateDoubleText(QString& text, double defaultValue);
    static bool ValidateLongText(QString& text, std::int32_t defaultValue);
    // A negative number is replaced by its absolute value and gives False.
    static bool ValidateNonNegativeText(QString& text, double defaultValue);

    static bool ValidateDoubleText(QLineEdit* box, double defaultValue);
    static bool ValidateLongText(QLineEdit* box, std::int32_t defaultValue);
    static bool ValidateNonNegativeText(QLineEdit* box, double defaultValue);
};

} // namespace foundation
