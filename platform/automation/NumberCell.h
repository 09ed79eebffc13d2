#pragma once
// What a value of a record written as text stands for: a number, a missing
// value, a number that no double holds, or text. One rule for every reader
// of records from outside: the new-run wizard's data files and the records
// that scoring reads. Plain C++ and inline: the wizard asks it for every
// cell of files of millions of records.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

namespace automation::cells {

enum class CellKind {
    Missing,    // empty, "?", "NA", "N/A", "NaN", "null" (any letter case)
    Number,     // a finite number
    OutOfRange, // too large for a double, or an infinity ("inf", "-Infinity")
    NotNumber   // text
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// The cell without the blanks around it.
inline std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// `s` equals the lower-case ASCII text `lower`, in any letter case.
inline bool EqualsNoCase(std::string_view s, std::string_view lower)
{
    if (s.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// A trimmed cell that stands for a missing value.
inline bool IsMissing(std::string_view t)
{
    return t.empty() || t == "?" || EqualsNoCase(t, "na") || EqualsNoCase(t, "n/a") || EqualsNoCase(t, "nan")
           || EqualsNoCase(t, "null");
}

// A trimmed cell that is not missing, as a number: an optional sign, digits
// with at most one decimal point (`decimalPoint`), an optional exponent;
// nothing else (no blanks inside, no hexadecimal, no group separators). Too
// large a number and "inf"/"infinity" are out of range; too small a one is
// zero. `value` is set for a Number only.
inline CellKind ClassifyNumber(std::string_view t, char decimalPoint, double& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        i = 1;
    }
    const std::string_view body = t.substr(i);
    if (EqualsNoCase(body, "inf") || EqualsNoCase(body, "infinity"))
        return CellKind::OutOfRange;
    // Syntax first, and the order of magnitude for a result out of range.
    bool digits = false, point = false, significant = false;
    long integerDigits = 0;   // after leading zeros
    long zerosAfterPoint = 0; // before the first significant digit of a number below 1
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            significant = significant || c != '0';
            if (!point && significant)
                ++integerDigits;
            else if (point && !significant)
                ++zerosAfterPoint;
        } else if (c == decimalPoint && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return CellKind::NotNumber;
    long exponent = 0;
    if (i < t.size()) {
        if (t[i] != 'e' && t[i] != 'E')
            return CellKind::NotNumber;
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            expNegative = t[i++] == '-';
        if (i >= t.size())
            return CellKind::NotNumber;
        for (; i < t.size(); ++i) {
            if (t[i] < '0' || t[i] > '9')
                return CellKind::NotNumber;
            exponent = std::min(exponent * 10 + (t[i] - '0'), 1000000L);
        }
        if (expNegative)
            exponent = -exponent;
    }
    // The library reads the text with "." as decimal point and no sign.
    char local[64];
    std::string heap;
    const std::size_t n = body.size();
    char* first = local;
    if (n <= sizeof local) {
        std::copy(body.begin(), body.end(), local);
    } else {
        heap.assign(body);
        first = heap.data();
    }
    if (decimalPoint != '.')
        std::replace(first, first + n, decimalPoint, '.');
    double read = 0.0;
    const auto r = std::from_chars(first, first + n, read);
    if (r.ec == std::errc::result_out_of_range) {
        if ((integerDigits > 0 ? integerDigits : -zerosAfterPoint) + exponent > 0)
            return CellKind::OutOfRange;
        read = 0.0; // below the smallest double
    } else if (r.ec != std::errc() || r.ptr != first + n) {
        return CellKind::NotNumber;
    }
    if (!std::isfinite(read))
        return CellKind::OutOfRange;
    value = negative ? -read : read;
    return CellKind::Number;
}

// A cell, trimmed or not: missing, a number (in `value`), out of range or text.
inline CellKind Classify(std::string_view cell, char decimalPoint, double& value)
{
    const std::string_view t = Trimmed(cell);
    return IsMissing(t) ? CellKind::Missing : ClassifyNumber(t, decimalPoint, value);
}

} // namespace automation::cells
