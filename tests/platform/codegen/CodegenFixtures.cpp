/*
 * Builds the cases for testing generated code: each holds a model, the options for generating its
 * code, the input rows and the output expected for each row. Expected values come from running the
 * engine on the same model, followed where needed by the output conversion, or from a catalogue
 * function's own reference. AllCases mixes random models with one small model per catalogue
 * function, and LabelledCases repeats the random kind with named variables. Rows and Expected run
 * in parallel, so they must be filled in the same order. The random models and rows come from
 * fixed seeds, so changing a seed or the order of the draws changes the cases.
 */
#include "CodegenFixtures.h"

#include <algorithm>

namespace codegentest {

using codegen::output::kClass;
using codegen::output::kProbability;
using codegen::output::kRaw;

namespace {

// Arguments of the function table: poles, domain limits, halves (rounding)
// and values that overflow.
std::vector<std::vector<double>> TableRows(int arity, bool logic)
{
    // Every combination of the points becomes a row, so the lists shrink as the arity grows: 18
    // rows for one argument, 9 * 9 = 81 for two, 4 * 4 * 4 = 64 for three. 710 is just past the
    // point where exp overflows a double.
    std::vector<double> points;
    if (logic)
        points = {0, 1};
    else if (arity == 1)
        points = {-1000, -710, -2.5, -1.5, -1, -0.5, -1e-3, 0, 1e-3, 0.5, 1, 1.5, 2.5, 3, 20, 710, 1000, 1e10};
    else if (arity == 2)
        points = {-2.5, -1, -0.5, 0, 0.5, 1, 2, 3, 400};
    else if (arity == 3)
        points = {-1, 0, 0.5, 2};
    else
        points = {-1, 0, 2};
    // Starts from a single empty row, because each pass extends the rows it finds and would make
    // nothing from an empty list. For two logic arguments the result is 00, 01, 10, 11, the last
    // argument changing fastest.
    std::vector<std::vector<double>> rows{{}};
    for (int a = 0; a < arity; ++a) {
        std::vector<std::vector<double>> next;
        for (const auto& r : rows)
            for (double p : points) {
                auto n = r;
                n.push_back(p);
                next.push_back(n);
            }
        rows = next;
    }
    return rows;
}

// Makes the smallest model that applies one function to the variables in order, so a failure
// points at that function alone.
Case FunctionCase(const engine::CatalogueFunction& f)
{
    const bool logic = f.Index >= 10001;
    Case c;
    c.Title = std::string("function ") + f.Name;
    codegen::ModelSource& s = c.Source;
    s.Category = logic ? categories::kLogicSynthesis : categories::kFunctionFinding;
    s.Functions = Entries({f.Index});
    s.Variables = static_cast<std::size_t>(f.Arity);
    s.Shape = engine::GenomeShape::Make(1, 1, f.Arity, false, 0);
    s.Codes.push_back(f.Index);
    // The remainder keeps the variable codes within the function's arguments if the tail is longer
    // than the arity. The arity must not be 0 when there is a tail.
    for (int a = 0; a < s.Shape.Tail; ++a)
        s.Codes.push_back(runfile::codes::VariableCode(a % f.Arity));
    c.Rows = TableRows(f.Arity, logic);
    for (const auto& r : c.Rows)
        c.Expected.push_back(f.Reference(r.data()));
    return c;
}

} // namespace

std::vector<Case> AllCases(bool logicOnly)
{
    std::vector<Case> cases;
    const std::vector<int> math = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 13, 16, 17, 19, 21, 22, 32, 41, 56, 62, 92, 98};
    const std::vector<int> logic = {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011};
    if (!logicOnly) {
        // Raised before each use: the first model takes 12 and its rows 13, the next 14 and 15. An
        // extra draw in the loop shifts all that follow.
        int seed = 11;
        for (int kind : {0, 2}) {
            for (int m = 0; m < 3; ++m) {
                Case c;
                c.Title = "function finding, engine kind " + std::to_string(kind);
                c.Source = RandomModel(categories::kFunctionFinding, kind, math, 3, 3, 7, m == 2 ? 3 : 0, ++seed);
                c.Rows = RandomRows(3, 25, ++seed);
                c.Expected = EngineOutputs(c.Source, c.Rows);
                cases.push_back(c);
            }
        }
        for (int type : {kRaw, kProbability, kClass}) {
            Case c;
            c.Title = "classification, output type " + std::to_string(type);
            // The seeds are the same for each output type, so the three cases share one model and
            // one set of rows and differ only in how the raw output is converted.
            c.Source = RandomModel(categories::kClassification, 2, math, 4, 3, 6, 0, 101);
            c.Source.Threshold = 0.25;
            c.Source.Slope = 1.5;
            c.Source.Intercept = -0.3;
            c.Options.OutputType = type;
            c.Rows = RandomRows(4, 30, 202);
            for (double raw : EngineOutputs(c.Source, c.Rows))
                c.Expected.push_back(Typed(raw, c.Source, type));
            cases.push_back(c);
        }
        // Logistic regression's most likely class is its line's: 1 where
        // the probability is 1/2 or more, for rising, falling and flat lines.
        struct Line {
            const char* Name;
            double Slope, Intercept, Threshold;
        };
        // The sloped lines cross zero at 0.2 (1.5 * 0.2 - 0.3 = 0), so class 1 lies at or above it
        // when rising and at or below it when falling. The flat lines give a probability of about
        // 0.60 or 0.40 for any finite output, hence one class throughout.
        for (const Line& l : {Line{"rising", 1.5, -0.3, 0.2}, Line{"falling", -1.5, 0.3, 0.2},
                              Line{"flat, class 1", 0.0, 0.4, 0.25}, Line{"flat, class 0", 0.0, -0.4, 0.25}}) {
            Case c;
            c.Title = std::string("logistic regression, most likely class of a ") + l.Name + " line";
            c.Source = RandomModel(categories::kLogisticRegression, 2, math, 4, 3, 6, 0, 101);
            c.Source.Threshold = l.Threshold;
            c.Source.Slope = l.Slope;
            c.Source.Intercept = l.Intercept;
            c.Options.OutputType = kClass;
            c.Rows = RandomRows(4, 30, 202);
            // NaN is passed on as it is; compared with 0.5 it would be false and turn into class
            // 0.
            for (double raw : EngineOutputs(c.Source, c.Rows))
                c.Expected.push_back(std::isnan(raw) ? raw
                                                     : (1.0 / (1.0 + std::exp(-(l.Slope * raw + l.Intercept))) >= 0.5
                                                            ? 1.0
                                                            : 0.0));
            cases.push_back(c);
        }
    }
    for (const std::string& gates : codegen::GateGrammars()) {
        Case c;
        c.Title = "logic synthesis, " + gates;
        // The fixed seed gives every gate grammar the same model, so the cases differ only in the
        // gates used to write it.
        c.Source = RandomModel(categories::kLogicSynthesis, 0, logic, 4, 3, 6, 10002, 303);
        c.Options.GrammarType = gates;
        // Runs through the full truth table of four inputs, the lowest bit being the first
        // variable: 6 gives the row 0, 1, 1, 0.
        for (int bits = 0; bits < 16; ++bits)
            c.Rows.push_back(
                {double(bits & 1), double((bits >> 1) & 1), double((bits >> 2) & 1), double((bits >> 3) & 1)});
        c.Expected = EngineOutputs(c.Source, c.Rows);
        cases.push_back(c);
    }
    if (!logicOnly)
        for (const auto& f : engine::MathCatalogue())
            cases.push_back(FunctionCase(f));
    for (const auto& f : engine::LogicCatalogue())
        cases.push_back(FunctionCase(f));
    return cases;
}

std::vector<Case> LabelledCases(bool logicOnly)
{
    // Labels as data sets have them: plain names, names the generated code
    // uses itself ("a", "d", "y") and names of its truth values ("b0").
    const std::vector<std::string> labels = {"a0", "a", "b0", "d"};
    const std::vector<std::string> numericLabels = {"mass", "y", "b0", "d"};
    const std::vector<int> math = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 13, 16, 17, 19, 21, 22, 32, 41, 56, 62, 92, 98};
    const std::vector<int> logic = {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011};
    std::vector<Case> cases;
    // The case is taken by value, so the caller's copy stays unlabelled. The names are matched to
    // variables by position, and the four in each list fit the four variables of the models below.
    const auto add = [&](Case c, const std::vector<std::string>& names) {
        c.Title += ", with labels";
        c.Source.Labels = names;
        c.Options.UseLabels = true;
        cases.push_back(std::move(c));
    };
    if (!logicOnly) {
        struct Numeric {
            const char* Title;
            int Category, Kind, Output;
        };
        const Numeric numeric[] = {
            {"function finding, engine kind 0", categories::kFunctionFinding, 0, kRaw},
            {"function finding, engine kind 2", categories::kFunctionFinding, 2, kRaw},
            {"time series", categories::kTimeSeries, 2, kRaw},
            {"classification, raw output", categories::kClassification, 2, kRaw},
            {"classification, probability", categories::kClassification, 2, kProbability},
            {"classification, most likely class", categories::kClassification, 2, kClass},
            {"logistic regression, most likely class", categories::kLogisticRegression, 2, kClass},
        };
        int seed = 700;
        for (const Numeric& n : numeric) {
            Case c;
            c.Title = n.Title;
            c.Options.OutputType = n.Output;
            c.Rows = RandomRows(4, 20, ++seed);
            // A model whose value follows its inputs: one that reads none
            // would not read their labels either.
            std::vector<double> outputs;
            // Draws models for the same rows until the outputs differ and the first is a number.
            // The count alone would let an all-NaN model through, since NaN does not equal itself
            // and the count would be 0. Rejected draws use up seeds, so they also change the later
            // cases.
            do {
                c.Source = RandomModel(n.Category, n.Kind, math, 4, 3, 6, 0, ++seed);
                outputs = EngineOutputs(c.Source, c.Rows);
            } while (std::count(outputs.begin(), outputs.end(), outputs.front()) == static_cast<long>(outputs.size())
                     || std::isnan(outputs.front()));
            // Set after the engine has run but before Typed, which is given the source. The
            // logistic branch below repeats 1.5 and -0.3 as literals, so the two places must
            // change together.
            c.Source.Threshold = 0.25;
            c.Source.Slope = 1.5;
            c.Source.Intercept = -0.3;
            for (double raw : outputs) {
                if (n.Category == categories::kLogisticRegression)
                    c.Expected.push_back(std::isnan(raw) ? raw
                                                         : (1.0 / (1.0 + std::exp(-(1.5 * raw - 0.3))) >= 0.5 ? 1.0
                                                                                                              : 0.0));
                else
                    c.Expected.push_back(Typed(raw, c.Source, n.Output));
            }
            add(c, numericLabels);
        }
    }
    // As in AllCases, one seed serves each grammar. These cases are added whatever logicOnly says.
    for (const std::string& gates : codegen::GateGrammars()) {
        Case c;
        c.Title = "logic synthesis, " + gates;
        c.Source = RandomModel(categories::kLogicSynthesis, 0, logic, 4, 3, 6, 10002, 909);
        c.Options.GrammarType = gates;
        for (int bits = 0; bits < 16; ++bits)
            c.Rows.push_back(
                {double(bits & 1), double((bits >> 1) & 1), double((bits >> 2) & 1), double((bits >> 3) & 1)});
        c.Expected = EngineOutputs(c.Source, c.Rows);
        add(c, labels);
    }
    return cases;
}

} // namespace codegentest
