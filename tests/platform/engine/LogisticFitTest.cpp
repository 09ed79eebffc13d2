// The logistic line of a model's outputs is the maximum-likelihood line,
// checked against a fit made here without Newton's method: a Nelder-Mead
// search of the log-likelihood, and the score equations that hold at its
// maximum.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/RoundingThresholds.h"

namespace {

using engine::FitLogistic;
using engine::LogisticFit;

struct Records {
    std::vector<double> Targets, Outputs;
};

double LogLikelihood(const Records& r, double slope, double intercept)
{
    double sum = 0;
    for (std::size_t i = 0; i < r.Outputs.size(); ++i) {
        const double eta = slope * r.Outputs[i] + intercept;
        const double softplus = std::max(eta, 0.0) + std::log1p(std::exp(-std::fabs(eta)));
        sum += (r.Targets[i] == 1 ? eta : 0.0) - softplus;
    }
    return sum;
}

double Mean(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s / static_cast<double>(v.size());
}

double Spread(const std::vector<double>& v)
{
    const double m = Mean(v);
    double s = 0;
    for (double x : v)
        s += (x - m) * (x - m);
    return std::sqrt(s / static_cast<double>(v.size()));
}

// Nelder-Mead on the intercept and slope of the standardised outputs; the
// line it finds, on the outputs' own scale.
LogisticFit NelderMead(const Records& r)
{
    const double mean = Mean(r.Outputs), sd = Spread(r.Outputs);
    const auto cost = [&](const std::array<double, 2>& p) { return -LogLikelihood(r, p[1] / sd, p[0] - p[1] * mean / sd); };
    std::array<std::array<double, 2>, 3> s{{{0, 0}, {1, 0}, {0, 1}}};
    std::array<double, 3> f{};
    for (int i = 0; i < 3; ++i)
        f[i] = cost(s[i]);
    for (int it = 0; it < 200000; ++it) {
        std::array<int, 3> order{0, 1, 2};
        std::sort(order.begin(), order.end(), [&](int x, int y) { return f[x] < f[y]; });
        const int best = order[0], middle = order[1], worst = order[2];
        const double size = std::max({std::fabs(s[worst][0] - s[best][0]), std::fabs(s[worst][1] - s[best][1]),
                                      std::fabs(s[middle][0] - s[best][0]), std::fabs(s[middle][1] - s[best][1])});
        if (size < 1e-11 * (1 + std::fabs(s[best][1])))
            break;
        const std::array<double, 2> centre{(s[best][0] + s[middle][0]) / 2, (s[best][1] + s[middle][1]) / 2};
        const auto along = [&](double t) {
            return std::array<double, 2>{centre[0] + t * (s[worst][0] - centre[0]),
                                         centre[1] + t * (s[worst][1] - centre[1])};
        };
        const auto reflected = along(-1);
        const double fr = cost(reflected);
        if (fr < f[best]) {
            const auto expanded = along(-2);
            const double fe = cost(expanded);
            if (fe < fr) {
                s[worst] = expanded;
                f[worst] = fe;
            } else {
                s[worst] = reflected;
                f[worst] = fr;
            }
        } else if (fr < f[middle]) {
            s[worst] = reflected;
            f[worst] = fr;
        } else {
            const auto contracted = fr < f[worst] ? along(-0.5) : along(0.5);
            const double fc = cost(contracted);
            if (fc < std::min(fr, f[worst])) {
                s[worst] = contracted;
                f[worst] = fc;
            } else {
                for (int k : {middle, worst}) {
                    s[k] = {(s[k][0] + s[best][0]) / 2, (s[k][1] + s[best][1]) / 2};
                    f[k] = cost(s[k]);
                }
            }
        }
    }
    const int best = static_cast<int>(std::min_element(f.begin(), f.end()) - f.begin());
    LogisticFit fit;
    fit.Slope = s[best][1] / sd;
    fit.Intercept = s[best][0] - s[best][1] * mean / sd;
    fit.Ok = true;
    return fit;
}

// A column of the breast-cancer data against its class (1 benign).
Records BreastCancer(const std::string& column, double scale)
{
    std::ifstream in(std::string(MRVN_SOURCE_DIR) + "/samples/data/breast_cancer.csv");
    Records r;
    std::string line;
    if (!std::getline(in, line))
        return r;
    std::vector<std::string> names;
    std::stringstream header(line);
    for (std::string name; std::getline(header, name, ',');)
        names.push_back(name);
    const auto at = std::find(names.begin(), names.end(), column) - names.begin();
    while (std::getline(in, line)) {
        std::vector<double> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(std::stod(cell));
        if (cells.size() != names.size())
            continue;
        r.Outputs.push_back(scale * cells[static_cast<std::size_t>(at)]);
        r.Targets.push_back(cells.back());
    }
    return r;
}

// Outputs spread over -1000 .. 1000 with the classes mixed only in a narrow
// band around 0: the line is steep on the scale of the spread.
Records WideSpread()
{
    Records r;
    for (int k = 1; k <= 100; ++k) {
        r.Outputs.push_back(-10.0 * k);
        r.Targets.push_back(0);
        r.Outputs.push_back(10.0 * k);
        r.Targets.push_back(1);
    }
    for (double x : {-1.5, -0.2, 0.4, 1.1, 2.3}) {
        r.Outputs.push_back(x);
        r.Targets.push_back(0);
    }
    for (double x : {-1.8, -0.7, 0.1, 0.9, 1.6, 2.9}) {
        r.Outputs.push_back(x);
        r.Targets.push_back(1);
    }
    return r;
}

struct FitCase {
    const char* Name;
    Records Data;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.Name; }

class LogisticLine : public ::testing::TestWithParam<FitCase> {};

TEST_P(LogisticLine, IsTheMaximumLikelihoodLine)
{
    const Records& r = GetParam().Data;
    ASSERT_GT(r.Outputs.size(), 100u) << "the data were not read";
    const LogisticFit fit = FitLogistic(r.Targets, r.Outputs, 1);
    ASSERT_TRUE(fit.Ok);
    const LogisticFit reference = NelderMead(r);

    // At the maximum the score equations hold: the residuals sum to 0 and
    // are uncorrelated with the outputs.
    const double sd = Spread(r.Outputs), mean = Mean(r.Outputs);
    double residuals = 0, weighted = 0;
    for (std::size_t i = 0; i < r.Outputs.size(); ++i) {
        const double p = 1 / (1 + std::exp(-(fit.Slope * r.Outputs[i] + fit.Intercept)));
        residuals += r.Targets[i] - p;
        weighted += (r.Targets[i] - p) * (r.Outputs[i] - mean) / sd;
    }
    EXPECT_NEAR(residuals, 0, 1e-7);
    EXPECT_NEAR(weighted, 0, 1e-7);

    EXPECT_GE(LogLikelihood(r, fit.Slope, fit.Intercept), LogLikelihood(r, reference.Slope, reference.Intercept) - 1e-9);
    EXPECT_NEAR(fit.Slope * sd, reference.Slope * sd, 1e-5 * (1 + std::fabs(reference.Slope * sd)));
    EXPECT_NEAR(fit.Threshold(), reference.Threshold(), 1e-5 * sd);
}

INSTANTIATE_TEST_SUITE_P(Samples, LogisticLine,
                         ::testing::Values(FitCase{"WorstArea", BreastCancer("worst_area", 1)},
                                           FitCase{"MeanRadiusTimesAHundred", BreastCancer("mean_radius", 100)},
                                           FitCase{"WorstConcavePointsTimesTenThousand",
                                                   BreastCancer("worst_concave_points", 1e4)},
                                           FitCase{"WideSpreadNarrowOverlap", WideSpread()}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Classes that separate have no maximum-likelihood line: the fit stays
// finite, cuts between the classes, and gives the same probabilities
// whatever the outputs' scale.
TEST(LogisticLine, SeparatedClassesGiveAFiniteLineThatIgnoresTheScale)
{
    const std::vector<double> targets{0, 0, 0, 0, 1, 1, 1, 1};
    const std::vector<double> outputs{-4, -3, -2, -1, 1, 2, 3, 4};
    for (const bool tie : {false, true}) {
        SCOPED_TRACE(tie ? "classes meeting at one output" : "a gap between the classes");
        std::vector<double> o = outputs;
        if (tie)
            o[3] = o[4] = 0.5;
        const LogisticFit fit = FitLogistic(targets, o, 1);
        ASSERT_TRUE(fit.Ok);
        ASSERT_TRUE(std::isfinite(fit.Slope) && std::isfinite(fit.Intercept));
        EXPECT_GT(fit.Slope, 0);
        EXPECT_GT(fit.Threshold(), tie ? -2.0 : -1.0);
        EXPECT_LT(fit.Threshold(), tie ? 2.0 : 1.0);
        std::vector<double> scaled;
        for (double v : o)
            scaled.push_back(v * 1000 + 5000);
        const LogisticFit wide = FitLogistic(targets, scaled, 1);
        ASSERT_TRUE(wide.Ok);
        for (double v : o)
            EXPECT_NEAR(1 / (1 + std::exp(-(fit.Slope * v + fit.Intercept))),
                        1 / (1 + std::exp(-(wide.Slope * (v * 1000 + 5000) + wide.Intercept))), 1e-9)
                << v;
    }
}

} // namespace
