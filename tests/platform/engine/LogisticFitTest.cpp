// The logistic line of a model's outputs is the maximum-likelihood line,
// checked against fits made here without Newton's method: a Nelder-Mead
// search of the log-likelihood and the score equations that hold at its
// maximum; and, for outputs with extreme values, a search of the likelihood
// over the slope's every order of magnitude. Also the best models of the
// sample runs after a full evolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "interfaces/ProblemCategory.h"
#include "platform/core/runfile/ResultFile.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/EngineEntry.h"
#include "platform/engine/RoundingThresholds.h"
#include "platform/engine/RunFileProblem.h"
#include "tests/support/MissingSamples.h"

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

// The line that maximises the likelihood, searched without derivatives of
// the slope: for each slope the intercept solves the first score equation
// (by bisection: the residuals' sum falls as the intercept grows), and the
// likelihood of those lines is searched over slopes of every magnitude from
// 1e-323 to 1e26, of either sign, on a grid of factors e and then by golden
// section around the best point of the grid.
LogisticFit ProfileFit(const Records& r)
{
    const auto interceptFor = [&](double b) {
        const auto residuals = [&](double a) {
            double s = 0;
            for (std::size_t i = 0; i < r.Outputs.size(); ++i) {
                const double eta = a + b * r.Outputs[i];
                s += r.Targets[i] - (eta >= 0 ? 1 / (1 + std::exp(-eta)) : std::exp(eta) / (1 + std::exp(eta)));
            }
            return s;
        };
        double lo = -1, hi = 1;
        while (residuals(lo) < 0)
            lo *= 2;
        while (residuals(hi) > 0)
            hi *= 2;
        for (int k = 0; k < 120; ++k) {
            const double mid = lo + (hi - lo) / 2;
            if (mid == lo || mid == hi)
                break;
            (residuals(mid) > 0 ? lo : hi) = mid;
        }
        return lo + (hi - lo) / 2;
    };
    LogisticFit best;
    best.Intercept = interceptFor(0);
    double most = LogLikelihood(r, 0, best.Intercept);
    for (const double sign : {1.0, -1.0}) {
        const auto at = [&](double u) {
            const double b = sign * std::exp(u);
            return LogLikelihood(r, b, interceptFor(b));
        };
        double bestU = -744, bestAt = -std::numeric_limits<double>::infinity();
        for (double u = -744; u <= 60; u += 1)
            if (const double v = at(u); v > bestAt) {
                bestAt = v;
                bestU = u;
            }
        const double g = (std::sqrt(5.0) - 1) / 2;
        double lo = bestU - 1, hi = bestU + 1, c = hi - g * (hi - lo), d = lo + g * (hi - lo);
        double fc = at(c), fd = at(d);
        while (hi - lo > 1e-11) {
            if (fc >= fd) {
                hi = d;
                d = c;
                fd = fc;
                c = hi - g * (hi - lo);
                fc = at(c);
            } else {
                lo = c;
                c = d;
                fc = fd;
                d = lo + g * (hi - lo);
                fd = at(d);
            }
        }
        const double b = sign * std::exp((lo + hi) / 2), a = interceptFor(b);
        if (const double v = LogLikelihood(r, b, a); v > most) {
            most = v;
            best.Slope = b;
            best.Intercept = a;
        }
    }
    best.Ok = true;
    return best;
}

double Probability(const LogisticFit& f, double output)
{
    const double eta = f.Slope * output + f.Intercept;
    return eta >= 0 ? 1 / (1 + std::exp(-eta)) : std::exp(eta) / (1 + std::exp(eta));
}

// The fit reaches the reference's likelihood (within what the sums resolve)
// and gives every record the reference's probability.
void ExpectTheMaximumLikelihoodLine(const Records& r, const LogisticFit& fit)
{
    ASSERT_TRUE(fit.Ok);
    const LogisticFit reference = ProfileFit(r);
    const double most = LogLikelihood(r, reference.Slope, reference.Intercept);
    EXPECT_GE(LogLikelihood(r, fit.Slope, fit.Intercept), most - 1e-8 * (1 + std::fabs(most)))
        << "fitted slope " << fit.Slope << ", intercept " << fit.Intercept << "; reference slope " << reference.Slope
        << ", intercept " << reference.Intercept;
    double farthest = 0;
    for (double v : r.Outputs)
        farthest = std::max(farthest, std::fabs(Probability(fit, v) - Probability(reference, v)));
    EXPECT_LT(farthest, 1e-6);
}

// Every positive output above every negative one, or below.
bool Separated(const Records& r)
{
    double low[2] = {1e308, 1e308}, high[2] = {-1e308, -1e308};
    for (std::size_t i = 0; i < r.Outputs.size(); ++i) {
        const int c = r.Targets[i] == 1 ? 1 : 0;
        low[c] = std::min(low[c], r.Outputs[i]);
        high[c] = std::max(high[c], r.Outputs[i]);
    }
    return high[0] < low[1] || high[1] < low[0];
}

// A line that rises with the outputs: the breast-cancer data's largest area
// turned over (1 benign), about 12 at its highest as a model's outputs.
Records Rising()
{
    Records r = BreastCancer("worst_area", 1);
    for (double& v : r.Outputs)
        v = 12.56 - v / 400;
    return r;
}

Records WithOutputs(Records r, std::vector<std::pair<double, double>> extra)
{
    for (const auto& [output, target] : extra) {
        r.Outputs.push_back(output);
        r.Targets.push_back(target);
    }
    return r;
}

// Every k-th record's output moved to `output`, its class kept.
Records Replaced(Records r, std::size_t k, double output)
{
    for (std::size_t i = 0; i < r.Outputs.size(); i += k)
        r.Outputs[i] = output * static_cast<double>(1 + i % 5);
    return r;
}

// Every class-0 record with an odd index gets the output -5.5e103 times a
// small factor: a model whose outputs blow up on some records of one class.
Records BlownUpOnClassZero()
{
    Records r = Rising();
    for (std::size_t i = 1; i < r.Outputs.size(); i += 16)
        if (r.Targets[i] == 0)
            r.Outputs[i] = -5.5e103 * static_cast<double>(1 + i % 3);
    return r;
}

class ExtremeOutputs : public ::testing::TestWithParam<FitCase> {};

TEST_P(ExtremeOutputs, GiveTheMaximumLikelihoodLine)
{
    const Records& r = GetParam().Data;
    ASSERT_GT(r.Outputs.size(), 100u) << "the data were not read";
    ExpectTheMaximumLikelihoodLine(r, FitLogistic(r.Targets, r.Outputs, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtremeOutputs,
    ::testing::Values(
        // Far outputs on the side the line predicts: the line of the others.
        FitCase{"ClassZeroBlownUpBelowARisingLine", BlownUpOnClassZero()},
        FitCase{"OneClassOneOutputAt1e300", WithOutputs(Rising(), {{1e300, 1}, {-1e300, 0}})},
        FitCase{"FarOutputsOfBothClassesAtTwoScales", WithOutputs(Rising(), {{-1e50, 0}, {1e200, 1}, {3e7, 1}})},
        FitCase{"AFifthOfTheRecordsBeyond1e80", Replaced(Rising(), 5, 1e80)},
        // Far outputs on the wrong side: a much flatter line.
        FitCase{"OneClassOneOutputOnTheWrongSide", WithOutputs(Rising(), {{-5.5e103, 1}})},
        FitCase{"WrongSideAtTwoScales", WithOutputs(Rising(), {{1e10, 0}, {-1e100, 0}})},
        FitCase{"TwoScalesThatWantSlopesFarApart", WithOutputs(Rising(), {{1e50, 0}, {-1e200, 1}})},
        // A model constant on most records, and outputs far from zero.
        FitCase{"TwoThirdsOfTheOutputsAlike",
                [] {
                    Records r = Rising();
                    for (std::size_t i = 0; i < r.Outputs.size(); ++i)
                        if (i % 3 != 0)
                            r.Outputs[i] = 7;
                    return r;
                }()},
        FitCase{"OutputsNear3e9SpreadByAMillion", [] {
                    Records r = BreastCancer("mean_radius", 1);
                    for (double& v : r.Outputs)
                        v = v * 1e6 + 3e9;
                    return r;
                }()}),
    [](const auto& info) { return std::string(info.param.Name); });

// The best model of each logistic-regression sample run after 1,000
// generations from the sample's settings (a fixed seed), and of the
// breast-cancer classification sample with the logistic threshold: its line
// against the reference, and for logistic regression the line and threshold
// the run stores.
TEST(LogisticLine, OfTheBestModelOfEachSampleRunAfterAFullEvolution)
{
    namespace fs = std::filesystem;
    const fs::path samples = fs::path(MRVN_BIN_DIR) / "samples";
    if (!fs::exists(samples))
        MRVN_SAMPLES_NOT_BUILT();
    const fs::path folder = fs::temp_directory_path() / ("mrvn-logistic-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    int tried = 0;
    for (const auto& entry : fs::directory_iterator(samples)) {
        if (entry.path().extension() != ".gep")
            continue;
        const engine::Problem original = engine::LoadProblem(entry.path().string());
        const long category = original.Settings.ProblemCategory;
        // Every logistic-regression sample, and the first classification
        // sample with the logistic threshold.
        const bool classification =
            category == categories::kClassification && entry.path().filename() == "BreastCancer.gep";
        if (!classification && category != categories::kLogisticRegression)
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++tried;
        const std::string run = (folder / entry.path().filename()).string();
        fs::copy_file(entry.path(), run, fs::copy_options::overwrite_existing);
        {
            runfile::SqliteDb db(run, runfile::SqliteDb::Mode::ReadWrite);
            runfile::writer::WriteParameter(db, {"set_gen", "Seed", runfile::ParamValue::FromLong(21)});
            if (category == categories::kClassification)
                runfile::writer::WriteParameter(
                    db, {"set_ff", "ThresholdType", runfile::ParamValue::FromLong(engine::threshold::kLogistic)});
        }
        long count = 0;
        const std::string result = (folder / "result.txt").string();
        ASSERT_EQ(engine::EvolveMainFF({}, 1000, 0, 50, 0, -1, 0, run, run, result, {}, {}, count), 0);
        const std::vector<runfile::StoredModel> models = runfile::ReadResultFile(result);
        ASSERT_FALSE(models.empty());
        const runfile::StoredModel& best = models.back();
        const engine::Problem problem = engine::LoadProblem(run);
        engine::ModelStructure structure;
        structure.Genes = static_cast<int>(best.Genes);
        structure.Head = static_cast<int>(best.Head);
        structure.LinkingFunction = static_cast<int>(best.LinkingFunction);
        structure.ConstantsPerGene = static_cast<int>(best.ConstantsPerGene);
        Records r;
        ASSERT_EQ(engine::ProblemOutputs(problem, 1, structure, best.Chromosome, best.Constants, r.Outputs), 0);
        const double positive = *std::max_element(problem.Training.Target.begin(), problem.Training.Target.end());
        for (double t : problem.Training.Target)
            r.Targets.push_back(t == positive ? 1 : 0);
        for (double& v : r.Outputs)
            if (std::isnan(v))
                v = 0;
        const LogisticFit fit = FitLogistic(r.Targets, r.Outputs, 1);
        if (Separated(r)) {
            // No maximum: the line stays finite and puts every record on
            // its own class's side.
            ASSERT_TRUE(fit.Ok);
            EXPECT_TRUE(std::isfinite(fit.Slope) && std::isfinite(fit.Intercept) && fit.Slope != 0);
            for (std::size_t i = 0; i < r.Outputs.size(); ++i)
                EXPECT_EQ(Probability(fit, r.Outputs[i]) >= 0.5, r.Targets[i] == 1) << "record " << i;
        } else {
            ExpectTheMaximumLikelihoodLine(r, fit);
        }
        if (category == categories::kLogisticRegression) {
            EXPECT_DOUBLE_EQ(best.Slope, fit.Slope);
            EXPECT_DOUBLE_EQ(best.Intercept, fit.Intercept);
            EXPECT_DOUBLE_EQ(best.RoundingThreshold, fit.Threshold());
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    EXPECT_GT(tried, 0) << "no two-class sample run";
}

} // namespace
