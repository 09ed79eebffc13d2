#include "platform/core/runfile/RunFileData.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace runfile {

std::pair<std::string, std::string> SplitParamKey(std::string_view key)
{
    const auto hash = key.find('#');
    if (hash == std::string_view::npos)
        return {std::string(), std::string(key)};
    return {std::string(key.substr(0, hash)), std::string(key.substr(hash + 1))};
}

namespace {

bool ParseFixedDouble(const std::string& text, double& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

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

bool ParamValue::TryDouble(double& value) const
{
    switch (Type) {
    case kParamInteger:
    case kParamLong: value = static_cast<double>(Int); return true;
    case kParamDouble: value = Float; return true;
    case kParamBoolean:
        value = (Text == "1" || Text == "-1" || Text == "True" || Text == "true") ? 1.0 : 0.0;
        return true;
    default: return ParseFixedDouble(Text, value);
    }
}

bool ParamValue::TryLong(long& value) const
{
    double d = 0;
    // Beyond a long's range the conversion would be undefined.
    if (!TryDouble(d) || !std::isfinite(d) || std::fabs(d) > 9.0e18)
        return false;
    // nearbyint rounds halves to even in the default rounding mode, as the
    // stored files expect.
    value = static_cast<long>(std::nearbyint(d));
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
    case kParamLong: return std::to_string(Int);
    case kParamDouble: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, Float);
        return std::string(buffer, result.ptr);
    }
    default: return Text;
    }
}

} // namespace runfile
