#include "platform/engine/CustomFitness.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace engine {

std::vector<double> CustomFitnessParameters(const FitnessContext& c)
{
    std::vector<double> p(kCustomFitnessParameterCount, std::numeric_limits<double>::quiet_NaN());
    const FitnessSettings& s = *c.Settings;
    const double n = static_cast<double>(c.Rows);
    double sum = 0;
    long atMax = 0, atMin = 0;
    for (std::size_t i = 0; i < c.Rows; ++i) {
        sum += c.Target[i];
        atMax += c.Target[i] == c.TargetMax;
        atMin += c.Target[i] == c.TargetMin;
    }
    p[0] = n;
    p[1] = c.TargetMean;
    p[2] = c.TargetSsd;
    p[3] = s.Threshold;
    double larger = 0;
    if (s.ProblemCategory == 1) {
        larger = std::max(sum, n - sum);
        if (larger == n)
            larger = 0;
    }
    p[4] = larger;
    p[5] = 0;
    p[6] = 0;
    const long minority = std::min(atMax, atMin);
    p[7] = n - static_cast<double>(minority);
    p[8] = atMax >= atMin ? c.TargetMax : c.TargetMin;
    p[9] = 0;
    p[10] = 1;
    p[customparam::kCostGainTP] = s.CostGainTP;
    p[customparam::kCostGainTN] = s.CostGainTN;
    p[customparam::kCostGainFP] = s.CostGainFP;
    p[customparam::kCostGainFN] = s.CostGainFN;
    p[15] = s.LowerBound;
    p[16] = s.UpperBound;
    p[17] = s.ParsimonyRate;
    p[18] = s.VariablePressureRate;
    return p;
}

std::vector<double> CustomFitnessModelInfo() { return {0, 0, 0, std::numeric_limits<double>::quiet_NaN()}; }

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char ch : text) {
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (ch < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                out += buf;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    // A line or paragraph separator ends a string literal in older script
    // engines: escape them too.
    std::string safe;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i + 2 < out.size() && static_cast<unsigned char>(out[i]) == 0xE2
            && static_cast<unsigned char>(out[i + 1]) == 0x80
            && (static_cast<unsigned char>(out[i + 2]) == 0xA8 || static_cast<unsigned char>(out[i + 2]) == 0xA9)) {
            safe += static_cast<unsigned char>(out[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            safe += out[i];
        }
    }
    return safe + "\"";
}

std::string WrapCustomFitnessCode(const std::string& code, const std::string& runPath)
{
    std::string s;
    s += "function CustomFitness(mrvnTarget, mrvnOutput, mrvnParams, mrvnModelInfo){\r\n";
    s += "var aOutputTarget = mrvnTarget.toArray(); \r\n";
    s += "var aOutputModel = mrvnOutput.toArray(); \r\n";
    s += "var aParameters = mrvnParams.toArray(); \r\n";
    s += "var aModelInfo = mrvnModelInfo.toArray(); \r\n";
    s += "var gepFilePath = " + JsonString(runPath) + ";\r\n";
    s += code;
    s += "}";
    return s;
}

} // namespace engine
