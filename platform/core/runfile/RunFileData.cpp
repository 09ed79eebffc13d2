/*
 * Gives stored run parameters one reading as numbers, flags and text. TryDouble holds the rules by
 * type. TryWhole takes plain Integer and Long values straight from Int and sends the rest through
 * TryDouble, TryLong narrows TryWhole, and AsLong, AsDouble and AsBool put the caller's fallback
 * in place of a failure. Numbers are parsed and printed with from_chars and to_chars, which ignore
 * the locale, so a decimal comma setting cannot change a value.
 */
#include "platform/core/runfile/RunFileData.h"

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <limits>

namespace runfile {

// Splits at the first '#', so "a#b#c" gives "a" and "b#c". A key without '#' is taken as a name
// with an empty section.
std::pair<std::string, std::string> SplitParamKey(std::string_view key)
{
    const auto hash = key.find('#');
    if (hash == std::string_view::npos)
        return {std::string(), std::string(key)};
    return {std::string(key.substr(0, hash)), std::string(key.substr(hash + 1))};
}

namespace {

// The text must be a number from end to end apart from outer spaces: "1.5x" is refused. In that
// case value has already been set to 1.5, so callers must go by the result.
bool ParseFixedDouble(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    // from_chars takes a leading minus but no plus.
    if (begin < end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

std::string CellLiteral(const StoredCell& cell)
{
    // Enough to tell the value by; a whole page of text is no message.
    constexpr std::size_t kShown = 40;
    switch (cell.Of) {
    case StoredCell::Integer: return std::to_string(cell.Whole);
    case StoredCell::Real: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, cell.Number);
        return std::string(buffer, result.ptr);
    }
    case StoredCell::Text: {
        // The limit counts stored bytes, not printed characters: a blob of 41 bytes shows 80
        // hexadecimal digits and then the dots.
        const bool cut = cell.Characters.size() > kShown;
        const std::string_view shown = std::string_view(cell.Characters).substr(0, kShown);
        std::string literal = cell.Blob ? "X'" : "'";
        if (cell.Blob) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            for (const char c : shown) {
                const auto byte = static_cast<unsigned char>(c);
                literal += kHex[byte >> 4];
                literal += kHex[byte & 0x0F];
            }
        } else {
            for (const char c : shown) {
                // Control characters would break the message's lines.
                const auto byte = static_cast<unsigned char>(c);
                literal += byte < 0x20 || byte == 0x7F ? '?' : c;
                if (c == '\'')
                    literal += '\'';
            }
        }
        return literal + (cut ? "...'" : "'");
    }
    default: return "NULL";
    }
}

// The fields that do not hold the value get the fillers -1.0 and "--". TryDouble relies on these
// fillers when it looks for the column that holds a Boolean.
ParamValue ParamValue::FromLong(std::int64_t value, long type)
{
    ParamValue p;
    p.Type = type;
    p.Int = value;
    p.Float = -1.0;
    p.Text = "--";
    return p;
}

ParamValue ParamValue::FromDouble(double value)
{
    ParamValue p;
    p.Type = kParamDouble;
    p.Int = -1;
    p.Float = value;
    p.Text = "--";
    return p;
}

ParamValue ParamValue::FromText(std::string value, long type)
{
    ParamValue p;
    p.Type = type;
    p.Int = -1;
    p.Float = -1.0;
    p.Text = std::move(value);
    return p;
}

ParamValue ParamValue::FromBool(bool value) { return FromText(value ? "1" : "0", kParamBoolean); }

namespace {

// The word must be given in lower case, as only the text is lowered. Both must end together, so
// "tru" and "trues" do not match "true".
bool EqualsNoCase(const std::string& text, const char* word)
{
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    return i == text.size() && word[i] == '\0';
}

// A Boolean's text when it says true or false ("1", "-1", "0", "True",
// "false" ...); the filler "--" and other texts say nothing.
std::optional<bool> BooleanText(const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    std::size_t first = 0;
    while (first < t.size() && t[first] == ' ')
        ++first;
    t.erase(0, first);
    if (EqualsNoCase(t, "true"))
        return true;
    if (EqualsNoCase(t, "false"))
        return false;
    double v = 0;
    // from_chars also reads "nan" as a number, which is neither true nor false.
    if (ParseFixedDouble(t, v) && !std::isnan(v))
        return v != 0;
    return std::nullopt;
}

// 2^63: the first double beyond a 64-bit whole number.
constexpr double kBeyondWhole = 9223372036854775808.0;

} // namespace

bool ParamValue::TryDouble(double& value) const
{
    switch (Type) {
    case kParamInteger:
    case kParamLong:
        if (IntReal) {
            value = *IntReal;
            return !std::isnan(value);
        }
        // Above 2^53 this cast can round, which is why TryWhole reads Int directly.
        value = static_cast<double>(Int);
        return true;
    case kParamDouble: value = Float; return true;
    case kParamBoolean: {
        // The text column is the Boolean's own; a row written elsewhere may
        // keep it in a number column, beside the fillers -1 and -1.0.
        bool on = false;
        // The first column that says something decides. Text "--" with Int 1 reads as true, and a
        // row of nothing but fillers reads as false, so a Boolean does not fail here.
        if (const auto said = BooleanText(Text))
            on = *said;
        else if (IntReal)
            on = !std::isnan(*IntReal) && *IntReal != 0;
        else if (Int != -1)
            on = Int != 0;
        else if (Float != -1.0)
            on = Float != 0;
        value = on ? 1.0 : 0.0;
        return true;
    }
    default: return ParseFixedDouble(Text, value);
    }
}

bool ParamValue::TryWhole(std::int64_t& value) const
{
    if ((Type == kParamInteger || Type == kParamLong) && !IntReal) {
        value = Int;
        return true;
    }
    double d = 0;
    // Casting a double outside the 64-bit range is undefined, so the range is checked first. 2^63
    // is refused while -2^63 still fits, hence the uneven comparisons.
    if (!TryDouble(d) || !std::isfinite(d) || d != std::trunc(d) || d >= kBeyondWhole || d < -kBeyondWhole)
        return false;
    value = static_cast<std::int64_t>(d);
    return true;
}

bool ParamValue::TryLong(long& value) const
{
    std::int64_t whole = 0;
    // The width of long depends on the platform: 3000000000 fails where it has 32 bits, as on
    // Windows, and passes where it has 64.
    if (!TryWhole(whole) || whole < std::numeric_limits<long>::min() || whole > std::numeric_limits<long>::max())
        return false;
    value = static_cast<long>(whole);
    return true;
}

long ParamValue::AsLong(long fallback) const
{
    long v = 0;
    return TryLong(v) ? v : fallback;
}

double ParamValue::AsDouble(double fallback) const
{
    double v = 0;
    return TryDouble(v) ? v : fallback;
}

bool ParamValue::AsBool(bool fallback) const
{
    double v = 0;
    return TryDouble(v) ? v != 0.0 : fallback;
}

std::string ParamValue::AsText() const
{
    switch (Type) {
    case kParamInteger:
    case kParamLong:
        if (IntReal) {
            if (std::isnan(*IntReal))
                return Text;
            char buffer[64];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, *IntReal);
            return std::string(buffer, result.ptr);
        }
        return std::to_string(Int);
    case kParamDouble: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, Float);
        return std::string(buffer, result.ptr);
    }
    default: return Text;
    }
}

} // namespace runfile
