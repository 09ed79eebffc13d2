/*
 * Writes a model as source text in the language a Grammar describes. Generate checks the names and
 * runs a Writer, which builds the gene trees, turns them into statements (numeric or gate by gate)
 * and spells those through the grammar's templates. Spelling has side effects: it collects the
 * helpers, preludes and inputs the model needs, so the model's text must exist before the helpers
 * and the header comment are put together. CommentLines and MakeIdentifier adapt free text, such
 * as column labels and user functions, to what the language accepts in comments and names.
 */
#include "platform/codegen/Generator.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "interfaces/ProblemCategory.h"
#include "platform/codegen/Helpers.h"
#include "platform/codegen/UserFunctionTranslator.h"
#include "platform/core/runfile/ModelProbability.h"
#include "platform/engine/FunctionCatalogue.h"

namespace codegen {

using namespace ir;

namespace {

// The cast to unsigned char matters: tolower is undefined for negative char values, which bytes
// above 127 can be.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    // getline does not report the empty piece after a final line break, so it is added here: "a\n"
    // gives "a" and "". Indent therefore puts a blank line after a text that ends in a line break.
    if (!text.empty() && text.back() == '\n')
        lines.emplace_back();
    return lines;
}

const char* CategoryName(int category)
{
    switch (category) {
    case categories::kFunctionFinding: return "function finding";
    case categories::kClassification: return "classification";
    case categories::kTimeSeries: return "time series prediction";
    case categories::kLogicSynthesis: return "logic synthesis";
    case categories::kLogisticRegression: return "logistic regression";
    default: return "unknown";
    }
}

// Holds the state of writing one model. Names, helpers and used inputs pile up while it works, so
// a Writer serves for one Run() and is then dropped.
class Writer {
public:
    Writer(const Grammar& grammar, const ModelSource& source, const Options& options)
        : g(grammar)
        , src(source)
        , opt(options)
    {
        indent = g.Get("indent", "    ");
    }

    std::string Run();

private:
    // Expressions ---------------------------------------------------------
    std::string Number(double v) const;
    // Not const, unlike Op and Number: spelling an expression can register helpers and preludes.
    std::string Spell(const Expr& e);
    std::string Op(const char* key, const std::vector<std::string>& operands) const;
    void UseHelper(const Function& fn);
    // A user function as a helper: its name and, for a static one, the
    // inputs it takes.
    struct UserFn {
        std::string Name;
        std::vector<int> Inputs;
    };
    const UserFn& UserFunction(const engine::FunctionSetEntry& f);

    // Functions ----------------------------------------------------------
    std::string EmitFunction(const std::string& prefix, const std::string& name, const std::vector<std::string>& params,
                             const std::vector<Stmt>& body, const std::string& baseIndent);
    void EmitStatement(const Stmt& s, const std::string& name, const std::string& ind, std::vector<std::string>& out);
    std::string Indent(const std::string& text, const std::string& ind) const;

    // The model ------------------------------------------------------------
    Expr NodeExpr(const Node& n);
    Expr Apply(int code, std::vector<Expr> args);
    std::vector<Stmt> NumericBody(const std::vector<Node>& genes);
    std::vector<Stmt> LogicBody(const std::vector<Node>& genes);
    std::string LogicNode(const Node& n, std::vector<Stmt>& out);
    std::string Gate(const Expr& e, std::vector<Stmt>& out);
    std::string NewNode(Expr e, std::vector<Stmt>& out);
    std::string Header(const std::vector<Node>& genes) const;
    std::string Wrap(const std::string& text) const;
    std::string Comment(const std::string& text) const;
    std::string InputText(int i) const;

    // These are references, not copies: the grammar, source and options must outlive the Writer.
    // Generate keeps its adjusted Options on the stack for that reason.
    const Grammar& g;
    const ModelSource& src;
    const Options& opt;
    std::string indent;
    // The names guard against writing a helper twice; the texts keep the order in which helpers
    // were finished, which is the order in the output.
    std::set<std::string> helperNames;
    std::vector<std::string> helperTexts;
    std::set<std::string> preludeNames;
    std::vector<std::string> preludeTexts;
    std::vector<std::string> labels; // identifiers of the inputs when labels are used
    // Filled as the trees are walked. Being a set, it lists the inputs in ascending order in the
    // header and in the locals.
    std::set<int> usedInputs;
    // Held in lower case for languages that ignore case, the same form MakeIdentifier looks up.
    std::set<std::string> taken;
    // UserFunction hands out references into this map. They stay valid when it grows, because
    // std::map does not move its elements.
    std::map<int, UserFn> userFunctions;
    int nodeCount = 0;
    std::string gateGrammar;
    std::string ports; // hardware descriptions: the input ports
    // True while the statements of the model itself are spelled, so that a category's own return
    // form does not leak into helpers.
    bool inModel = false;
};

std::string Writer::Number(double v) const
{
    // A constant that is no number (a damaged run's) is undefined.
    if (!std::isfinite(v))
        return g.Get("nan");
    // to_chars gives the shortest digits that read back as the same double. The sign is left out
    // here and added at the end through "number.negative".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v));
    std::string s(buf, r.ptr);
    std::string mantissa = s, exponent;
    // Mantissa and exponent are split so that the mantissa always has a decimal point and the
    // exponent gets the language's own mark. 1e-14 splits into "1" and "-14" and becomes "1.0e-14"
    // with the default mark; the suffix goes only on numbers without an exponent.
    if (const auto e = s.find('e'); e != std::string::npos) {
        mantissa = s.substr(0, e);
        exponent = s.substr(e + 1);
    }
    if (mantissa.find('.') == std::string::npos)
        mantissa += ".0";
    std::string text = mantissa;
    if (!exponent.empty())
        text += g.Get("number.exponent", "e") + exponent;
    else
        text += g.Get("number.suffix");
    // Negative zero compares equal to zero, so its sign has to be asked for separately.
    if (v < 0 || (v == 0 && std::signbit(v)))
        return Fill(g.Get("number.negative", "(-{0})"), {text});
    return text;
}

std::string Writer::Op(const char* key, const std::vector<std::string>& operands) const
{
    // The operators spelled through here have no default: a grammar without the key stops the
    // generation instead of yielding code with a gap.
    if (!g.Has(key))
        throw std::runtime_error(std::string("The grammar of ") + g.Name() + " has no \"" + key + "\".");
    return Fill(g.Get(key), operands);
}

// Offers the index from 0 as {i} and from 1 as {i1}, for languages whose arrays start at 1: input
// 0 under a template "d({i1})" becomes "d(1)".
std::string Writer::InputText(int i) const
{
    return Fill(g.Get("input", "d[{i}]"), {}, {{"i", std::to_string(i)}, {"i1", std::to_string(i + 1)}});
}

// Turns an expression tree into text from the leaves up, registering on the way each helper the
// text calls.
std::string Writer::Spell(const Expr& e)
{
    std::vector<std::string> a;
    // Prim and Call spell their arguments in their own cases; doing it here as well would put
    // every operand into the list twice.
    if (e.Kind != Expr::Op::Prim && e.Kind != Expr::Op::Call)
        for (const Expr& arg : e.Args)
            a.push_back(Spell(arg));
    switch (e.Kind) {
    case Expr::Op::Num: return Number(e.Value);
    case Expr::Op::Name: return Fill(g.Get("varref", "{0}"), {e.Text});
    case Expr::Op::Input: return InputText(e.Index);
    case Expr::Op::NaN: return g.Get("nan");
    case Expr::Op::True: return g.Get("true", "1");
    case Expr::Op::False: return g.Get("false", "0");
    case Expr::Op::Add: return Op("op.add", a);
    case Expr::Op::Sub: return Op("op.sub", a);
    case Expr::Op::Mul: return Op("op.mul", a);
    case Expr::Op::Div: return Op("op.div", a);
    case Expr::Op::Neg: return Op("op.neg", a);
    case Expr::Op::Lt: return Op("op.lt", a);
    case Expr::Op::Gt: return Op("op.gt", a);
    case Expr::Op::Le: return Op("op.le", a);
    case Expr::Op::Ge: return Op("op.ge", a);
    case Expr::Op::Eq: return Op("op.eq", a);
    case Expr::Op::Ne: return Op("op.ne", a);
    case Expr::Op::And: return Op("op.and", a);
    case Expr::Op::Or: return Op("op.or", a);
    case Expr::Op::Xor: return Op("op.xor", a);
    case Expr::Op::Not: return Op("op.not", a);
    case Expr::Op::Finite: return Op("op.finite", a);
    case Expr::Op::ToNum: return Op("op.tonum", a);
    case Expr::Op::ToBool: return Fill(g.Get("op.tobool", "({0} != 0)"), a);
    case Expr::Op::Prim: {
        for (const Expr& arg : e.Args)
            a.push_back(Spell(arg));
        const std::string key = "prim." + e.Text;
        // A primitive is spelled by the grammar if it can be. Otherwise a fallback helper written
        // in simpler expressions takes its place, and if there is none the language cannot express
        // the model.
        if (g.Has(key)) {
            // insert() reports whether the name is new, so a prelude is added once however often
            // its primitive occurs.
            if (g.Has("prelude." + e.Text) && preludeNames.insert(e.Text).second)
                preludeTexts.push_back(g.Get("prelude." + e.Text));
            return Fill(g.Get(key), a);
        }
        const auto fallback = PrimitiveFallback(e.Text);
        if (!fallback)
            throw std::runtime_error("The grammar of " + g.Name() + " does not spell the function " + e.Text + ".");
        UseHelper(*fallback);
        // From here the primitive is an ordinary call. Its arguments are spelled a second time
        // there, which does no harm because helpers and preludes are registered by name.
        Expr call = Call(fallback->Name, e.Args);
        return Spell(call);
    }
    case Expr::Op::Call: {
        // A helper that calls another catalogue helper needs that one too.
        if (!helperNames.count(e.Text)) {
            // The name is the only link back to the catalogue, hence the search. Names that match
            // no entry, such as those of user functions, pass through; UserFunction writes their
            // helpers.
            for (const auto& cat : {engine::MathCatalogue(), engine::LogicCatalogue()})
                for (const auto& f : cat)
                    if (HelperName(f.Index) == e.Text)
                        if (const auto h = CatalogueHelper(f.Index))
                            UseHelper(*h);
        }
        for (const Expr& arg : e.Args)
            a.push_back(Spell(arg));
        std::string joined;
        for (std::size_t i = 0; i < a.size(); ++i)
            joined += (i ? g.Get("call.sep", ", ") : std::string()) + a[i];
        // Some languages write a call without arguments differently; "call.none" covers that and
        // falls back to "call".
        return Fill(g.Get(a.empty() ? "call.none" : "call", g.Get("call")), {}, {{"name", e.Text}, {"args", joined}});
    }
    }
    return {};
}

void Writer::UseHelper(const Function& fn)
{
    // The name is entered before the body is spelled. A helper that meets itself again while its
    // body is written then returns here instead of recursing without end.
    if (!helperNames.insert(fn.Name).second)
        return;
    // The helpers it calls are written first: some languages need a function
    // declared before its use.
    std::string text = EmitFunction("function", fn.Name, fn.Params, fn.Body, g.Get("member_indent"));
    // Added only after EmitFunction has returned, when the helpers met in the body have already
    // added their own texts.
    helperTexts.push_back(std::move(text));
}

// Empty lines stay empty instead of getting blanks, and every line, the last included, ends in a
// line break.
std::string Writer::Indent(const std::string& text, const std::string& ind) const
{
    std::string out;
    for (const std::string& line : SplitLines(text))
        out += (line.empty() ? std::string() : ind + line) + "\n";
    return out;
}

void Writer::EmitStatement(const Stmt& s, const std::string& name, const std::string& ind,
                           std::vector<std::string>& out)
{
    std::map<std::string, std::string> f{{"name", name}, {"var", s.Name}};
    std::string key;
    switch (s.Type) {
    case Stmt::Kind::Local:
        // A grammar without a declaring form gets a plain assignment; EmitFunction then writes the
        // declarations ahead of the statements.
        key = s.Boolean ? (g.Has("blocal") ? "blocal" : "assign") : (g.Has("local") ? "local" : "assign");
        f["value"] = Spell(s.Value);
        break;
    case Stmt::Kind::Assign:
        key = "assign";
        f["value"] = Spell(s.Value);
        break;
    case Stmt::Kind::IfReturn:
        key = "ifreturn";
        f["cond"] = Spell(s.Cond);
        f["value"] = Spell(s.Value);
        break;
    case Stmt::Kind::Return:
        key = "return";
        // The model's own return may differ by category.
        if (inModel && g.Has("return." + std::to_string(src.Category)))
            key = "return." + std::to_string(src.Category);
        f["value"] = Spell(s.Value);
        break;
    case Stmt::Kind::Fail:
        key = "fail";
        if (!g.Has(key))
            throw std::runtime_error("The grammar of " + g.Name() + " has no \"fail\".");
        break;
    }
    // A template may span several lines, and each is indented and wrapped by itself. An entry of
    // out can thus hold line breaks of its own after wrapping.
    for (const std::string& line : SplitLines(Fill(g.Get(key), {}, f)))
        out.push_back(Wrap(ind + line));
}

// Writes a whole function from the templates whose keys start with prefix: head, separate
// declarations where the language wants them, begin, statements, end. Both the helpers
// ("function") and the model ("model") pass through here, so calls can nest while a body is
// spelled.
std::string Writer::EmitFunction(const std::string& prefix, const std::string& name,
                                 const std::vector<std::string>& params, const std::vector<Stmt>& body,
                                 const std::string& base)
{
    std::string typed, plain;
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The separator and the parameter form of a prefix fall back to those of "function", so a
        // grammar needs to state them once.
        const std::string sep = i ? g.Get(prefix + ".paramsep", g.Get("function.paramsep", ", ")) : std::string();
        typed += sep + Fill(g.Get(prefix + ".param", g.Get("function.param", "{p}")), {}, {{"p", params[i]}});
        plain += (i ? std::string(", ") : std::string()) + params[i];
    }
    std::map<std::string, std::string> f{
        {"name", name}, {"params", typed}, {"paramnames", plain}, {"unit", opt.UnitName}, {"ports", ports}};
    // Body first: spelling it registers the helpers it calls.
    std::vector<std::string> lines;
    const std::string bodyIndent = base + indent;
    // Saved and restored because spelling the model can start a helper, whose returns must take
    // the plain form, and the model's later statements must find the flag set again.
    const bool wasInModel = inModel;
    inModel = prefix == "model";
    for (const Stmt& s : body)
        EmitStatement(s, name, bodyIndent, lines);
    inModel = wasInModel;
    // The head may differ by category ("model.head.3").
    const std::string categoryHead = prefix + ".head." + std::to_string(src.Category);
    std::string text = Indent(Fill(g.Get(g.Has(categoryHead) ? categoryHead : prefix + ".head"), {}, f), base);
    // Languages that declare locals apart from the statements.
    std::vector<std::pair<std::string, bool>> locals;
    // Each name is declared once, in order of first appearance, even if several statements
    // introduce it.
    for (const Stmt& s : body)
        if (s.Type == Stmt::Kind::Local
            && std::none_of(locals.begin(), locals.end(), [&](const auto& l) { return l.first == s.Name; }))
            locals.emplace_back(s.Name, s.Boolean);
    // The "local" key decides: with it, locals are declared where they are first set; without it,
    // they are listed here before the body.
    const bool declares = !g.Has("local");
    if (declares && !locals.empty()) {
        if (g.Has("declhead"))
            text += Indent(g.Get("declhead"), base);
        for (const auto& [local, boolean] : locals)
            text += Indent(Fill(g.Get(boolean ? "bdecl" : "decl"), {}, {{"var", local}}), bodyIndent);
    }
    if (g.Has(prefix + ".begin"))
        text += Indent(Fill(g.Get(prefix + ".begin"), {}, f), base);
    for (const std::string& l : lines)
        text += l + "\n";
    if (g.Has(prefix + ".end"))
        text += Indent(Fill(g.Get(prefix + ".end"), {}, f), base);
    return text;
}

// Breaks a line longer than the language allows at spaces, with the
// language's continuation marks.
std::string Writer::Wrap(const std::string& line) const
{
    // A limit of zero or less means that lines may have any length.
    const int max = g.MaxLine();
    if (max <= 0 || static_cast<int>(line.size()) <= max)
        return line;
    const std::string mark = g.Get("continuation.end");
    const std::string start = g.Get("continuation.start");
    std::string out, rest = line;
    std::size_t lead = 0;
    while (lead < line.size() && line[lead] == ' ')
        ++lead;
    // Continued lines keep the indentation of the first and go two steps deeper.
    const std::string pad = line.substr(0, lead) + indent + indent;
    while (static_cast<int>(rest.size()) > max) {
        // The search starts far enough left for the mark to fit. With a limit of 72 and a mark of
        // one character it starts at position 70, so the piece and its mark take at most 71.
        std::size_t cut = rest.rfind(' ', static_cast<std::size_t>(max - static_cast<int>(mark.size()) - 1));
        // A blank inside the padding is no use as a cut: the rest would be padded again and never
        // get shorter. The first blank beyond the limit is taken instead, and if there is none the
        // line stays too long.
        if (cut == std::string::npos || cut <= pad.size() + start.size())
            cut = rest.find(' ', static_cast<std::size_t>(max));
        if (cut == std::string::npos)
            break;
        out += rest.substr(0, cut) + mark + "\n";
        rest = pad + start + rest.substr(cut);
    }
    return out + rest;
}

std::string Writer::Comment(const std::string& text) const
{
    // CommentLines cleans and splits the text first, so each resulting line gets its own comment
    // mark.
    std::string out;
    for (const std::string& line : CommentLines(g, text))
        out += Fill(g.Get("comment", "// {text}"), {}, {{"text", line}}) + "\n";
    return out;
}

// Writes a user function as a helper the first time it is asked for and answers from userFunctions
// after that. A failed translation still gives a function with a name, so the callers need not
// tell the two cases apart.
const Writer::UserFn& Writer::UserFunction(const engine::FunctionSetEntry& f)
{
    if (const auto it = userFunctions.find(f.Index); it != userFunctions.end())
        return it->second;
    if (g.Get("logic.only") == "1")
        throw std::runtime_error(g.Name() + " cannot describe the user function " + f.Symbol + ".");
    // The reference is filled in below; spelling the body may add other helpers meanwhile without
    // disturbing it.
    UserFn& fn = userFunctions[f.Index];
    // Checked like a label: the symbol is the user's text.
    fn.Name = MakeIdentifier(g, "user_" + f.Symbol, taken);
    TranslatedFunction t;
    std::string reason;
    const std::string member = g.Get("member_indent");
    std::string text;
    if (TranslateUserFunction(f, src.Variables, fn.Name, t, reason)) {
        if (t.UsesSelect)
            UseHelper(SelectHelper());
        // The caller has to pass these inputs, since the helper gets as parameters what a static
        // function reads from the record.
        fn.Inputs = t.Inputs;
        const std::string body = EmitFunction("function", fn.Name, t.Fn.Params, t.Fn.Body, member);
        text = Indent(Comment("The user function " + f.Symbol + ", translated from its JavaScript definition."),
                      member)
               + body;
    } else {
        // The code must not compute without it: the function stops with a
        // message that names it.
        std::vector<std::string> params;
        // The parameters follow from the arity: three arguments give x0, x1 and x2. They keep the
        // calls well-formed although the body only fails.
        if (f.Kind != engine::FunctionKind::StaticUdf)
            for (int a = 0; a < f.Arity; ++a)
                params.push_back("x" + std::to_string(a));
        const std::string note = "The user function " + f.Symbol + " could not be translated (" + reason
                                 + "). Write " + fn.Name + " in " + g.Name() + " from its JavaScript definition:\n"
                                 + "function " + f.Symbol
                                 + (f.Kind == engine::FunctionKind::StaticUdf ? std::string("()") : f.ParamList)
                                 + f.Definition;
        // The note carries the JavaScript definition, which may span many lines; Comment marks
        // each of them.
        text = Indent(Comment(note), member) + EmitFunction("function", fn.Name, params, {Fail()}, member);
        // A static function reads no inputs until it is written.
    }
    helperTexts.push_back(text);
    return fn;
}

// Builds the expression for one function code, looking in turn at the inline operators, the
// catalogue and the run's user functions. It serves tree nodes and linking functions alike, the
// latter with two arguments.
Expr Writer::Apply(int code, std::vector<Expr> args)
{
    if (IsInlineFunction(code)) {
        switch (code) {
        case 0: return Add(args[0], args[1]);
        case 1: return Sub(args[0], args[1]);
        case 2: return Mul(args[0], args[1]);
        default: return Neg(args[0]);
        }
    }
    if (const auto helper = CatalogueHelper(code)) {
        UseHelper(*helper);
        return Call(helper->Name, std::move(args));
    }
    for (const auto& f : src.Functions)
        if (f.Index == code)
            return Call(UserFunction(f).Name, std::move(args));
    // Reached when the code is in none of the three places; leaving the node out would change what
    // the model computes.
    throw std::runtime_error("The function " + std::to_string(code) + " is not in the run's function set.");
}

// Turns a tree into an expression, children first, and records every input it meets in usedInputs,
// which the header and the locals are later made from.
Expr Writer::NodeExpr(const Node& n)
{
    switch (n.Type) {
    // With labels in use, the input is read through a local or port named by its label instead of
    // by its index.
    case Node::Kind::Variable: usedInputs.insert(n.Code); return labels.empty() ? Input(n.Code) : Name(labels[n.Code]);
    case Node::Kind::Constant: return Num(n.Value);
    case Node::Kind::StaticUdf: {
        for (const auto& f : src.Functions)
            if (f.Index == n.Code) {
                const UserFn& fn = UserFunction(f);
                std::vector<Expr> args;
                // Inputs read by a static function count as used too, even if no variable node of
                // the tree names them.
                for (int k : fn.Inputs) {
                    usedInputs.insert(k);
                    args.push_back(labels.empty() ? Input(k) : Name(labels[static_cast<std::size_t>(k)]));
                }
                return Call(fn.Name, std::move(args));
            }
        throw std::runtime_error("The function " + std::to_string(n.Code) + " is not in the run's function set.");
    }
    case Node::Kind::Function: {
        std::vector<Expr> args;
        for (const Node& c : n.Children)
            args.push_back(NodeExpr(c));
        return Apply(n.Code, std::move(args));
    }
    }
    return NaN();
}

// Writes the genes one after another into y, then the return for the requested output type. With
// three genes and linking function 0 this gives y = g0, y = y + g1, y = y + g2.
std::vector<Stmt> Writer::NumericBody(const std::vector<Node>& genes)
{
    std::vector<Stmt> body;
    const Expr y = Name("y");
    for (std::size_t i = 0; i < genes.size(); ++i) {
        Expr gene = NodeExpr(genes[i]);
        if (i == 0)
            body.push_back(Local("y", std::move(gene)));
        else
            body.push_back(Assign("y", Apply(src.LinkingFunction, {y, std::move(gene)})));
    }
    // Has to precede the class rules: a comparison with NaN is false, so an undefined output would
    // otherwise come out as class 0.
    body.push_back(IfReturn(Not(Finite(y)), NaN()));
    const bool classes = src.Category == categories::kClassification || src.Category == categories::kLogisticRegression;
    if (classes && opt.OutputType == output::kProbability) {
        // The logistic curve 1 / (1 + exp(-(slope * y + intercept))). With slope 2, intercept -1
        // and y = 0.5 the exponent is 0 and the probability 0.5.
        body.push_back(
            Return(Div(Num(1), Add(Num(1), Prim("exp", {Neg(Add(Mul(Num(src.Slope), y), Num(src.Intercept)))})))));
    } else if (classes && opt.OutputType == output::kClass) {
        // The class the rest of the program gives (runfile::ClassRule): a
        // logistic model's is its line's.
        const runfile::ClassRule rule = src.Category == categories::kLogisticRegression
                                            ? runfile::LogisticRule(src.Slope, src.Intercept, src.Threshold)
                                            : runfile::ThresholdRule(src.Threshold);
        switch (rule.Direction) {
        case runfile::ClassRule::Way::Rising:
            // Class 1 where the output lies at the threshold (within 1e-14) or above.
            body.push_back(IfReturn(Gt(Sub(y, Num(src.Threshold)), Num(-1e-14)), Num(1)));
            // With a threshold of 0.5, an output of 0.5 gives a difference of 0, above -1e-14, and
            // so class 1; an output of 0.4 gives -0.1 and ends here.
            body.push_back(Return(Num(0)));
            break;
        case runfile::ClassRule::Way::Falling:
            // Class 1 where the output lies at the threshold (within 1e-14) or below.
            body.push_back(IfReturn(Gt(Sub(Num(src.Threshold), y), Num(-1e-14)), Num(1)));
            // The difference is turned round here: at a threshold of 0.5, an output of 0.4 gives
            // 0.1 and class 1, while 0.6 gives -0.1 and class 0.
            body.push_back(Return(Num(0)));
            break;
        case runfile::ClassRule::Way::Flat:
            // The same probability, and so the same class, for every output.
            body.push_back(Return(Num(rule.FlatClass ? 1 : 0)));
            break;
        }
    } else {
        // The raw output, for the other categories and for classes when neither probability nor
        // class is asked for.
        body.push_back(Return(y));
    }
    return body;
}

// Numbering starts at n1 and runs through the whole model, so each gate has a name of its own. Run
// renames labels of this form to keep them apart.
std::string Writer::NewNode(Expr e, std::vector<Stmt>& out)
{
    const std::string name = "n" + std::to_string(++nodeCount);
    out.push_back(Local(name, std::move(e), true));
    return name;
}

// Writes a Boolean expression as gates of the grammar type; answers the
// name or literal that holds its value.
std::string Writer::Gate(const Expr& e, std::vector<Stmt>& out)
{
    const bool nand = gateGrammar == kNandGates, nor = gateGrammar == kNorGates;
    // The grammars with several kinds of gate keep the expression whole in one node; only nand and
    // nor need the rewriting below.
    if (!nand && !nor)
        return NewNode(e, out);
    // The one gate there is. Given the same operand twice it works as an inverter, which is how
    // the cases below get their negations.
    auto gate = [&](const Expr& a, const Expr& b) { return nand ? Not(And(a, b)) : Not(Or(a, b)); };
    switch (e.Kind) {
    // A name already holds a value, so no gate is spent on it.
    case Expr::Op::Name: return e.Text;
    case Expr::Op::True:
    case Expr::Op::False: return NewNode(e, out);
    case Expr::Op::Not: {
        const Expr a = Name(Gate(e.Args[0], out));
        return NewNode(gate(a, a), out);
    }
    case Expr::Op::And:
    case Expr::Op::Or: {
        // The left operand is written before the right one, which fixes the numbering of the
        // nodes.
        const Expr a = Name(Gate(e.Args[0], out)), b = Name(Gate(e.Args[1], out));
        // True for "and" under nand and for "or" under nor, where the gate is the wanted function
        // inverted.
        const bool direct = (e.Kind == Expr::Op::And) == nand;
        if (direct) {
            // and from nands, or from nors: the gate, then its inverse
            const Expr t = Name(NewNode(gate(a, b), out));
            // For "and" from nands with both inputs 1, the gate gives 0 and its inverse 1; with
            // any other inputs the gate gives 1 and the inverse 0.
            return NewNode(gate(t, t), out);
        }
        // or from nands, and from nors: the gate of the inverses
        const Expr na = Name(NewNode(gate(a, a), out)), nb = Name(NewNode(gate(b, b), out));
        // For "or" from nands with a = 0 and b = 1, the inverses are 1 and 0, and their nand is 1.
        // Only a = b = 0 makes both inverses 1 and the result 0.
        return NewNode(gate(na, nb), out);
    }
    default: return NewNode(e, out);
    }
}

// Appends the gates of a subtree to out, children before parents, and answers the name that holds
// its value. Every value a gate reads therefore stands above it, apart from the inputs, which
// LogicBody puts in front.
std::string Writer::LogicNode(const Node& n, std::vector<Stmt>& out)
{
    if (n.Type == Node::Kind::Variable) {
        usedInputs.insert(n.Code);
        // Only the name is given here; LogicBody writes the local that sets it.
        return "b" + std::to_string(n.Code);
    }
    std::vector<Expr> args;
    for (const Node& c : n.Children)
        args.push_back(Name(LogicNode(c, out)));
    const bool withXor = gateGrammar == kAllGates;
    if (n.Type == Node::Kind::Function) {
        // Functions with a Boolean form become gates; the rest fall through to arithmetic.
        if (const auto e = LogicExpression(n.Code, args, withXor))
            return Gate(*e, out);
    }
    // Anything else works on numbers.
    std::vector<Expr> numbers;
    for (const Expr& a : args)
        numbers.push_back(ToNum(a));
    // The arguments go in as numbers and the result comes back as a truth value. Constants and
    // static functions have no arguments to convert and come from NodeExpr.
    Expr value = n.Type == Node::Kind::Function ? Apply(n.Code, numbers) : NodeExpr(n);
    return NewNode(ToBool(value), out);
}

// Writes the genes as gates and joins them from left to right with the linking function. The
// locals for the inputs can only be chosen once all gates are known, so the gates are collected
// apart and appended after them.
std::vector<Stmt> Writer::LogicBody(const std::vector<Node>& genes)
{
    std::vector<Stmt> gates;
    std::string result;
    for (std::size_t i = 0; i < genes.size(); ++i) {
        const std::string gene = LogicNode(genes[i], gates);
        if (i == 0) {
            result = gene;
            continue;
        }
        Node link;
        link.Type = Node::Kind::Function;
        link.Code = src.LinkingFunction;
        const std::vector<Expr> args = {Name(result), Name(gene)};
        if (const auto e = LogicExpression(src.LinkingFunction, args, gateGrammar == kAllGates))
            result = Gate(*e, gates);
        else
            result = NewNode(ToBool(Apply(src.LinkingFunction, {ToNum(args[0]), ToNum(args[1])})), gates);
    }
    // Inputs as truth values, those the gates read.
    std::set<std::string> read{result};
    // Starts from the result itself: a model that is a single variable has no gates, and its input
    // would otherwise be missed.
    std::function<void(const Expr&)> collect = [&](const Expr& e) {
        if (e.Kind == Expr::Op::Name)
            read.insert(e.Text);
        for (const Expr& a : e.Args)
            collect(a);
    };
    for (const Stmt& s : gates)
        collect(s.Value);
    std::vector<Stmt> body;
    for (int v : usedInputs) {
        // An input read only as a number, by a static function for instance, needs no truth value
        // and gets no local.
        if (!read.count("b" + std::to_string(v)))
            continue;
        const Expr in = labels.empty() ? Input(v) : Name(labels[v]);
        body.push_back(Local("b" + std::to_string(v), ToBool(in), true));
    }
    body.insert(body.end(), gates.begin(), gates.end());
    body.push_back(Return(ToNum(Name(result))));
    return body;
}

// Describes the model in plain text, which Run passes through Comment. It reads usedInputs and so
// has to be called after the body is built.
std::string Writer::Header(const std::vector<Node>&) const
{
    std::ostringstream h;
    h << "Model of " << CategoryName(src.Category) << " written in " << g.Name() << ".\n";
    if (src.Category == categories::kLogicSynthesis)
        h << "Gates: " << gateGrammar << ".\n";
    const bool classes = src.Category == categories::kClassification || src.Category == categories::kLogisticRegression;
    if (classes) {
        h << "Output: "
          << (opt.OutputType == output::kProbability ? "the probability of class 1"
              : opt.OutputType == output::kClass     ? "the most likely class (1 or 0)"
                                                     : "the raw model output")
          << ".\n";
    }
    h << "Inputs:";
    if (usedInputs.empty())
        h << " none";
    h << "\n";
    for (int v : usedInputs) {
        // An input is listed by its form in the code, its identifier when labels are used, and the
        // column's original label, which may contain characters the identifier lost.
        h << "  " << InputText(v);
        if (!labels.empty())
            h << " = " << labels[v];
        if (v < static_cast<int>(src.Labels.size()))
            h << " (" << src.Labels[v] << ")";
        h << "\n";
    }
    h << "An undefined result (a pole, a value outside a function's domain, an overflow) is NaN.";
    return h.str();
}

// Puts the whole text together. The order counts: names are reserved before labels are turned into
// identifiers, labels are ready before the trees are spelled, and helpers and header come last
// because building and spelling the body fills them.
std::string Writer::Run()
{
    std::vector<Node> genes;
    std::string error;
    if (!BuildTrees(src, genes, error))
        throw std::runtime_error(error);
    // Names the generated code uses itself.
    for (const char* n : {"d", "y", "x", "z", "w", "v", "s", "t", "a", "f", "r"})
        taken.insert(g.CaseSensitive() ? n : Lower(n));
    // Together with the short names above, these are reserved before any label is. A column called
    // "y" is therefore renamed to y_2.
    taken.insert(g.CaseSensitive() ? opt.FunctionName : Lower(opt.FunctionName));
    taken.insert(g.CaseSensitive() ? opt.UnitName : Lower(opt.UnitName));
    // If this is skipped, labels stays empty, and that is how the rest of the class knows to read
    // inputs by index.
    if (opt.UseLabels && !src.Labels.empty()) {
        for (std::size_t i = 0; i < src.Variables; ++i) {
            // A column without a label goes by its index, such as d3. A label like n12 or b0
            // becomes v_n12 or v_b0 below, since gates and truth values have such names; "n" alone
            // or "nx" is left as it is.
            std::string label = i < src.Labels.size() ? src.Labels[i] : "d" + std::to_string(i);
            // Names of the generated code's own kinds stay free.
            if (label.size() > 1 && (label[0] == 'n' || label[0] == 'b' || label[0] == 'N' || label[0] == 'B')
                && std::all_of(label.begin() + 1, label.end(),
                               [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                label = "v_" + label;
            // User functions are written as user_ followed by their symbol, so a label "User1"
            // becomes v_User1.
            if (Lower(label).rfind("gep", 0) == 0 || Lower(label).rfind("user", 0) == 0)
                label = "v_" + label;
            labels.push_back(MakeIdentifier(g, label, taken));
        }
    }
    gateGrammar = opt.GrammarType.empty() ? std::string(kAllGates) : opt.GrammarType;
    const auto gates = GateGrammars();
    // An unknown gate grammar is treated like an empty one: all gates are allowed.
    if (std::find(gates.begin(), gates.end(), gateGrammar) == gates.end())
        gateGrammar = kAllGates;
    std::vector<Stmt> body;
    // Gates need a way to declare Boolean locals. A language with neither key gets a logic model
    // written as arithmetic by NumericBody.
    bool logic = src.Category == categories::kLogicSynthesis && g.Has("blocal") + g.Has("bdecl") > 0;
    if (g.Get("logic.only") == "1" && src.Category != categories::kLogicSynthesis)
        throw std::runtime_error(g.Name() + " describes logic-synthesis models only.");
    if (logic) {
        body = LogicBody(genes);
    } else {
        body = NumericBody(genes);
    }
    // Inputs under their labels: locals at the top of the model. Hardware
    // descriptions name their ports by the labels instead; a logic body
    // reads the labels of the inputs its gates take as truth values only.
    if (!labels.empty() && !g.Has("model.ports")) {
        std::set<std::string> read;
        std::function<void(const Expr&)> collect = [&](const Expr& e) {
            if (e.Kind == Expr::Op::Name)
                read.insert(e.Text);
            for (const Expr& a : e.Args)
                collect(a);
        };
        for (const Stmt& s : body) {
            collect(s.Cond);
            collect(s.Value);
        }
        std::vector<Stmt> locals;
        for (int v : usedInputs)
            if (!logic || read.count(labels[v]))
                locals.push_back(Local(labels[v], Input(v)));
        // In front of everything else, because the statements that follow read the inputs by these
        // names.
        body.insert(body.begin(), locals.begin(), locals.end());
    }
    // Has to be filled before the model is written, since EmitFunction copies ports into the
    // fields of its templates.
    if (g.Has("model.ports")) {
        // Hardware descriptions: one port per input, used or not, so that
        // every model of a run has the same interface.
        for (int v = 0; v < static_cast<int>(src.Variables); ++v)
            ports += Fill(g.Get("model.ports"), {}, {{"var", labels.empty() ? InputText(v) : labels[v]}});
    }
    // This call comes before the helpers are gathered: spelling the body is what registers them.
    std::string model = EmitFunction("model", opt.FunctionName, {}, body, g.Get("member_indent"));
    std::string helpers;
    // Preludes go ahead of the helpers, whose bodies may use the primitives they support.
    for (const std::string& p : preludeTexts)
        helpers += Indent(p, g.Get("member_indent")) + "\n";
    for (const std::string& h : helperTexts)
        helpers += h + "\n";
    std::map<std::string, std::string> f{{"comment", Comment(Header(genes))},
                                         {"helpers", helpers},
                                         {"model", model},
                                         {"name", opt.FunctionName},
                                         {"unit", opt.UnitName}};
    std::string text = Fill(g.Get("file", "{comment}\n{helpers}{model}"), {}, f);
    // No trailing blanks, one final line break.
    std::string out;
    for (std::string line : SplitLines(text)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        out += line + "\n";
    }
    // The lines above can leave several empty ones at the end; all but one final line break are
    // removed.
    while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')
        out.pop_back();
    return out;
}

} // namespace

namespace {

// The next code point of UTF-8 text at `i`, moving `i` past it; -1 for a byte
// that does not start a well-formed sequence (it is skipped alone).
long NextCodePoint(const std::string& s, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    // ASCII bytes stand for themselves.
    if (b < 0x80) {
        ++i;
        return b;
    }
    int length = 0;
    long cp = 0, min = 0;
    // The high bits of the first byte give the length and leave the first payload bits. min is the
    // smallest value that needs this length, used below to refuse longer spellings than necessary.
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return -1;
    }
    // A sequence cut off by the end of the text counts as malformed. Like the other failures it
    // moves on by one byte only, so the bytes after it are looked at afresh.
    if (i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        // Each further byte adds six bits: C3 A9 starts with 3 and ends as 3 * 64 + 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below 0x80), values beyond Unicode and
    // surrogates, which UTF-8 may not encode.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

// More than the usual two, since languages differ in what ends a line: JavaScript, for one, ends a
// line comment at U+2028. A break missed here could leave the rest of a comment standing as code.
bool IsLineBreak(long cp)
{
    return cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f' || cp == 0x85 || cp == 0x2028 || cp == 0x2029;
}

// Characters no comment holds: controls, byte-order marks, noncharacters and
// the bidirectional controls that make a text read otherwise than it runs.
bool IsUnfit(long cp)
{
    // Negative values are the malformed bytes reported by NextCodePoint.
    if (cp < 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
        return true;
    // The mask finds the last two code points of every plane: 0x1FFFE and 0x1FFFF both give
    // 0xFFFE.
    if (cp == 0xFEFF || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE)
        return true;
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E)
           || (cp >= 0x2066 && cp <= 0x2069);
}

// The reverse of NextCodePoint: 0xE9 becomes C3 A9. It does no checking, so the value must be a
// valid code point.
void AppendUtf8(std::string& out, long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Counts the text alone; the comment mark and the indentation come on top.
constexpr std::size_t kCommentWidth = 96;

// Breaks a line into pieces of at most kCommentWidth code points, at a blank
// where one is near the end.
void AppendBroken(std::vector<std::string>& lines, const std::vector<long>& points)
{
    std::size_t start = 0;
    while (points.size() - start > kCommentWidth) {
        std::size_t cut = start + kCommentWidth;
        // Looks back for a blank no further than half the width, so pieces do not get very short.
        // Without one the text is cut at the full width: 200 characters without blanks give pieces
        // of 96, 96 and 8.
        for (std::size_t k = cut; k > start + kCommentWidth / 2; --k)
            if (points[k] == ' ') {
                cut = k;
                break;
            }
        std::string piece;
        for (std::size_t k = start; k < cut; ++k)
            AppendUtf8(piece, points[k]);
        lines.push_back(piece);
        start = cut;
        // The blanks at the cut belong to neither piece.
        while (start < points.size() && points[start] == ' ')
            ++start;
    }
    // The remainder is added even when empty, so a blank line in a comment stays a line.
    std::string piece;
    for (std::size_t k = start; k < points.size(); ++k)
        AppendUtf8(piece, points[k]);
    lines.push_back(piece);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace

// Prepares free text for the comments of a language: it splits at line breaks, replaces characters
// that do not belong, breaks up unsafe sequences, shortens long lines and mends line ends. The
// sequences are broken before the lines are cut, and the ends are checked after it, because each
// piece ends a line of its own.
std::vector<std::string> CommentLines(const Grammar& grammar, const std::string& text)
{
    const bool ascii = grammar.Get("comment.ascii") == "1";
    const std::vector<std::string> unsafe = Words(grammar.Get("comment.unsafe"));
    const std::string noEnd = grammar.Get("comment.noend");
    // Code points per line, line breaks and unfit characters dealt with.
    std::vector<std::vector<long>> raw(1);
    for (std::size_t i = 0; i < text.size();) {
        long cp = NextCodePoint(text, i);
        // A carriage return and line feed pair is one break, not two.
        if (cp == '\r' && i < text.size() && text[i] == '\n')
            ++i;
        if (IsLineBreak(cp)) {
            raw.emplace_back();
            continue;
        }
        // Tabs are handled ahead of IsUnfit, which would count them as control characters and turn
        // them into question marks.
        if (cp == '\t')
            cp = ' ';
        else if (IsUnfit(cp) || (ascii && cp > 0x7E))
            cp = '?';
        raw.back().push_back(cp);
    }
    // A final line break ends the last line and does not start another.
    if (raw.size() > 1 && raw.back().empty())
        raw.pop_back();
    std::vector<std::string> lines;
    for (std::vector<long>& points : raw) {
        // Sequences the language reads inside a comment: a space after their
        // first character, until none is left.
        for (bool changed = true; changed;) {
            changed = false;
            for (const std::string& seq : unsafe) {
                for (std::size_t k = 0; k + seq.size() <= points.size(); ++k) {
                    bool match = true;
                    for (std::size_t m = 0; m < seq.size() && match; ++m)
                        match = points[k + m] == static_cast<unsigned char>(seq[m]);
                    if (match) {
                        points.insert(points.begin() + static_cast<std::ptrdiff_t>(k) + 1, ' ');
                        changed = true;
                    }
                }
            }
        }
        while (!points.empty() && points.back() == ' ')
            points.pop_back();
        std::vector<std::string> pieces;
        AppendBroken(pieces, points);
        for (std::string& piece : pieces) {
            while (!piece.empty() && piece.back() == ' ')
                piece.pop_back();
            // Some characters mean something at the end of a line: a backslash there makes a C
            // line comment run on into the next line. When "comment.noend" lists it, a full stop
            // is put after it.
            if (!piece.empty() && noEnd.find(piece.back()) != std::string::npos)
                piece += '.';
            lines.push_back(piece);
        }
    }
    return lines;
}

// CodeGenerator::Types offers the names in this order, and Run accepts no others.
std::vector<std::string> GateGrammars() { return {kAllGates, kAndOrNotGates, kNandGates, kNorGates}; }

std::string Generate(const Grammar& grammar, const ModelSource& source, const Options& options)
{
    // The names go into the templates as they are, so they must be plain: an ASCII letter first,
    // then ASCII letters, digits or underscores, at most 64 in all.
    const auto plain = [](const std::string& s) {
        return !s.empty() && s.size() <= 64 && std::isalpha(static_cast<unsigned char>(s[0])) && static_cast<unsigned char>(s[0]) < 128
               && std::all_of(s.begin(), s.end(), [](char c) {
                      const auto u = static_cast<unsigned char>(c);
                      return u < 128 && (std::isalnum(u) || c == '_');
                  });
    };
    if (!plain(options.FunctionName) || !plain(options.UnitName) || grammar.IsReserved(options.FunctionName)
        || grammar.IsReserved(options.UnitName))
        throw std::runtime_error("The names of the model's function and unit must be identifiers of " + grammar.Name()
                                 + ".");
    // A copy, because the unit name may change below. The Writer refers to it, so it has to last
    // until Run has returned.
    Options o = options;
    // A language that does not tell case apart cannot name its unit and its
    // function alike.
    if (!grammar.CaseSensitive() && Lower(o.UnitName) == Lower(o.FunctionName))
        o.UnitName += "_Unit";
    Writer w(grammar, source, o);
    return w.Run();
}

// Works byte by byte, which leaves UTF-8 intact because the bytes of longer sequences never equal
// an ASCII character. A single pass also keeps the ampersands it writes from being escaped again:
// "a<b" becomes "a&lt;b".
std::string ToHtml(const std::string& text)
{
    std::string out = "<pre>";
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out + "</pre>";
}

std::string MakeIdentifier(const Grammar& grammar, const std::string& text, std::set<std::string>& taken)
{
    constexpr int kMaxIdentifier = 63;
    std::string id;
    // A run of other characters becomes one underscore, and none is put at the front: "Age
    // (years)" becomes Age_years. A text with no usable character ends up as "v", and "2nd" as
    // v2nd.
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 128)
            id += static_cast<char>(c);
        else if (!id.empty() && id.back() != '_')
            id += '_';
    }
    while (!id.empty() && id.back() == '_')
        id.pop_back();
    if (id.empty())
        id = "v";
    if (std::isdigit(static_cast<unsigned char>(id[0])))
        id = "v" + id;
    // Room for a "_<n>" that tells apart names alike; no language needs more
    // than 63 characters to be portable (C's significant length, Fortran's
    // and Matlab's limits).
    const int max = grammar.MaxIdentifier() > 0 ? std::min(grammar.MaxIdentifier(), kMaxIdentifier) : kMaxIdentifier;
    // Four characters are kept free, enough for suffixes up to _999; with the limit of 63 the name
    // itself has at most 59.
    if (static_cast<int>(id.size()) > max - 4)
        id.resize(static_cast<std::size_t>(max - 4));
    // Shortening can leave an underscore at the end again, which would double up with the suffix.
    while (!id.empty() && id.back() == '_')
        id.pop_back();
    // In languages that ignore case, "Age" and "AGE" have to count as the same name.
    auto key = [&](const std::string& s) { return grammar.CaseSensitive() ? s : Lower(s); };
    std::string candidate = id;
    // The first holder keeps the bare name and the next ones get _2, _3 and so on. Reserved words
    // are passed over in the same way.
    for (int n = 2; grammar.IsReserved(candidate) || taken.count(key(candidate)); ++n)
        candidate = id + "_" + std::to_string(n);
    // Recorded for the caller, whose set keeps later names apart from this one.
    taken.insert(key(candidate));
    return candidate;
}

} // namespace codegen
