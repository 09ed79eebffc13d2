/*
 * Checks how a model becomes program text, from the small steps up to whole programs. Grammar
 * texts are parsed first, then template filling, identifiers and comment lines are checked alone,
 * then Generate is run on models from codegentest, and last the CodeGenerator that offers
 * languages by name. Some tests parse a tiny grammar written in place, so that one rule shows by
 * itself; others read the real grammar files from the source tree, which must therefore be present
 * at run time. MakeIdentifier records the names it gives out in a set owned by the caller, so the
 * order of calls on one set decides the results.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <filesystem>
#include <limits>
#include <set>
#include <sstream>

#include "CodegenFixtures.h"
#include "platform/codegen/CodeGenerator.h"
#include "platform/codegen/Grammar.h"

namespace {

using namespace codegen;

// QStringLiteral needs a literal, so MRVN_SOURCE_DIR has to be a quoted string that the compiler
// joins with the folder name.
const QString kGrammars = QStringLiteral(MRVN_SOURCE_DIR "/grammars");

// Reads one real grammar by its file name. The check is an EXPECT because an ASSERT cannot return
// from a function that has a result; after a failure the caller still gets the grammar and goes
// on.
Grammar Load(const std::string& file)
{
    Grammar g;
    std::string error;
    EXPECT_TRUE(g.Load(std::string(MRVN_SOURCE_DIR) + "/grammars/" + file, error)) << error;
    return g;
}

TEST(Grammar, ReadsValuesBlocksAndQuotedBlanks)
{
    Grammar g;
    std::string error;
    // The quotes around the indent keep its two blanks. The block between the markers keeps its
    // inner line break and indentation but not the break before the closing line, so model.head
    // ends in "begin".
    ASSERT_TRUE(g.Parse("# a comment\nname = Toy\nextension = toy\nindent = \"  \"\ncall = {name}({args})\n"
                        "return = return {value}\nmodel.head <<<\nfun {name}\n  begin\n>>>\nfunction.head = f\n",
                        error))
        << error;
    EXPECT_EQ(g.Name(), "Toy");
    EXPECT_EQ(g.Get("indent"), "  ");
    EXPECT_EQ(g.Get("model.head"), "fun {name}\n  begin");
    EXPECT_EQ(g.Get("missing", "fallback"), "fallback");
}

TEST(Grammar, RefusesBrokenFiles)
{
    // Each text breaks one rule, and the reason is a fragment that the error message must contain.
    // The last text has a name, return, call and model.head, so function.head is the one it is
    // refused for.
    struct Row {
        const char* text;
        const char* reason;
    } rows[] = {
        {"extension = c\n", "no name"},
        {"name = X\nfile <<<\nint main\n", "closing line"},
        {"name = X\njust words\n", "neither"},
        {"name = X\nreturn = r\ncall = c\nmodel.head = m\n", "function.head"},
    };
    for (const Row& r : rows) {
        Grammar g;
        std::string error;
        EXPECT_FALSE(g.Parse(r.text, error)) << r.text;
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
    }
    Grammar g;
    std::string error;
    EXPECT_FALSE(g.Load("/nonexistent/x.grammar", error));
}

TEST(Generator, FillsTemplates)
{
    // Numbers pick from the list and names from the map, while doubled braces give one plain
    // brace. A placeholder with no value stays as written: {3} has nothing to refer to in a list
    // of one.
    EXPECT_EQ(Fill("({0} + {1})", {"a", "b"}), "(a + b)");
    EXPECT_EQ(Fill("{name}({args}) {{x}}", {}, {{"name", "f"}, {"args", "1, 2"}}), "f(1, 2) {x}");
    EXPECT_EQ(Fill("{unknown} {3}", {"a"}), "{unknown} {3}");
}

TEST(Generator, MakesIdentifiersOfLabels)
{
    // The rows share one set of taken names, so their order matters. Runs of other characters and
    // underscores shrink to one underscore ("a--b__c" gives a_b_c), one at the end is dropped, and
    // a leading digit gets a "v" in front. The two bytes of the accented letter also give a single
    // underscore.
    const Grammar c = Load("c.grammar");
    struct Row {
        const char* label;
        const char* id;
    } rows[] = {
        {"sepal length", "sepal_length"},
        {"2nd try", "v2nd_try"},
        {"a--b__c", "a_b_c"},
        {"", "v"},
        {"%", "v_2"}, // "v" is taken by the row before
        {"int", "int_2"},
        {"x_", "x"},
        {"Température", "Temp_rature"},
    };
    std::set<std::string> taken;
    for (const Row& r : rows)
        EXPECT_EQ(MakeIdentifier(c, r.label, taken), r.id) << r.label;
    // The first row already took sepal_length, so the same label gets a number the second time.
    EXPECT_EQ(MakeIdentifier(c, "sepal length", taken), "sepal_length_2");
}

TEST(Generator, CaseInsensitiveLanguagesCompareNamesWithoutCase)
{
    Grammar g;
    std::string error;
    ASSERT_TRUE(g.Parse("name = Ci\ncase_sensitive = 0\nreserved = BEGIN\nreturn = r\ncall = c\nmodel.head = m\n"
                        "function.head = f\n",
                        error));
    // "SPEED" keeps its own capitals but collides with "Speed", and "begin" collides with the
    // reserved BEGIN. The comparison ignores case; the spelling given out does not change.
    std::set<std::string> taken;
    EXPECT_EQ(MakeIdentifier(g, "Speed", taken), "Speed");
    EXPECT_EQ(MakeIdentifier(g, "SPEED", taken), "SPEED_2");
    EXPECT_EQ(MakeIdentifier(g, "begin", taken), "begin_2");
}

TEST(Generator, WritesLabelsAsLocalsThatNeverBreakTheCode)
{
    const Grammar c = Load("c.grammar");
    ModelSource s = codegentest::RandomModel(0, 0, {0, 1, 2, 3}, 3, 2, 5, 0, 5);
    s.Labels = {"return", "a b", "y"};
    Options o;
    o.UseLabels = true;
    const std::string code = Generate(c, s, o);
    EXPECT_EQ(code.find("double return"), std::string::npos) << code;
    EXPECT_EQ(code.find("double y = d["), std::string::npos) << code;
    // At least one input has to be read into a local, otherwise the two checks above would pass on
    // code that declares none.
    EXPECT_NE(code.find("= d["), std::string::npos) << code;
    // Without labels the inputs are read in place.
    o.UseLabels = false;
    EXPECT_EQ(Generate(c, s, o).find("return_2"), std::string::npos);
}

// Every grammar of the folder, read.
std::vector<Grammar> AllGrammars()
{
    // A grammar added to the folder is picked up here without a change to the tests. The order of
    // the entries is up to the file system, so nothing may depend on it.
    std::vector<Grammar> all;
    for (const auto& entry : std::filesystem::directory_iterator(MRVN_SOURCE_DIR "/grammars"))
        if (entry.path().extension() == ".grammar")
            all.push_back(Load(entry.path().filename().string()));
    return all;
}

// The code of a program text without its comments, every word (identifier,
// keyword, number) as "w" and blanks and line continuations dropped: what is
// left is its shape, which texts that stay in comments or identifiers do not
// change.
std::string CodeShape(const Grammar& g, const std::string& text)
{
    // The comment marker is the template up to its text, without trailing blanks: "// {text}"
    // gives "//". Trimming lets a comment line match even when no blank follows the marker.
    std::string marker = g.Get("comment");
    marker = marker.substr(0, marker.find("{text}"));
    while (!marker.empty() && marker.back() == ' ')
        marker.pop_back();
    const std::string continuation = g.Get("continuation.end");
    std::string shape;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Only lines that start with the marker, after blanks, are dropped. A comment behind code
        // on the same line stays in the shape.
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos || line.compare(first, marker.size(), marker) == 0)
            continue;
        // Names of different lengths can move the place where a long line is wrapped. Without its
        // continuation mark a wrapped line gives the same shape as an unwrapped one.
        if (!continuation.empty() && line.size() >= continuation.size()
            && line.compare(line.size() - continuation.size(), continuation.size(), continuation) == 0)
            line.resize(line.size() - continuation.size());
        // A run of word characters adds one "w" however long it is, and a blank ends the run. For
        // example "double y = d[0] + 1.5;" becomes "ww=w[w]+w;", the point counting as part of the
        // number.
        bool word = false;
        for (char c : line) {
            const bool w = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
            if (w && !word)
                shape += 'w';
            else if (!w && c != ' ')
                shape += c;
            word = w;
        }
    }
    return shape;
}

// True when every comment line holds only printable text: no line break,
// control character or byte that is not UTF-8 hides in one.
bool CommentsArePlain(const std::string& text)
{
    // The whole program is scanned, not just its comments, so a tab anywhere fails too; the line
    // feed is the one control character let through.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return false;
    }
    // Bytes that are not valid UTF-8 are replaced on the way through QString, so the text no
    // longer equals itself. The line separators searched for next are valid UTF-8 and would
    // survive that round trip.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8().toStdString() == text
           && text.find("\xE2\x80\xA8") == std::string::npos && text.find("\xE2\x80\xA9") == std::string::npos
           && text.find("\xC2\x85") == std::string::npos;
}

// Hostile run texts in labels, function symbols and the comments of an
// untranslatable user function, in every language: the code is the code of
// the same model with plain texts, word for word.
TEST(Generator, RunTextsReachEveryLanguageOnlyAsCommentsOrIdentifiers)
{
    const std::vector<std::string> texts = codegentest::HostileTexts("INJECTED();");
    for (const Grammar& g : AllGrammars()) {
        const bool logic = g.Get("logic.only") == "1";
        for (bool translatable : {true, false}) {
            // The model for a logic-only grammar holds no user function, so a second pass would
            // repeat the first.
            if (logic && !translatable)
                continue;
            // Builds the same model twice over: with plain set it ignores the text, otherwise it
            // puts the text into each label, alone, at the front and at the end. Everything else
            // must stay equal, or the two shapes would differ for reasons that have nothing to do
            // with the text.
            auto model = [&](const std::string& t, bool plain) {
                if (logic) {
                    ModelSource s = codegentest::RandomModel(3, 0, {10001, 10002, 10007}, 3, 2, 4, 10002, 77);
                    s.Labels = plain ? std::vector<std::string>{"p", "q", "r"}
                                     : std::vector<std::string>{t, t + "b", "c" + t};
                    return s;
                }
                // The untranslatable body carries the text in a line comment and in a block
                // comment, so both ways of ending a comment early are tried.
                const std::string body = translatable ? std::string(codegentest::kDdfDefinition)
                                                      : "{\n\twhile (x0 > 0) x0 = x0 - 1; // " + (plain ? "" : t)
                                                            + "\n\t/* " + (plain ? "" : t) + " */\n}";
                if (plain)
                    return codegentest::UserFunctionModel({"p", "q", "r"}, "f", body, "g",
                                                          codegentest::kUdfDefinition);
                return codegentest::UserFunctionModel({t, t + "b", "c" + t}, t, body, "u" + t,
                                                      codegentest::kUdfDefinition);
            };
            Options o;
            o.UseLabels = true;
            const std::string plain = Generate(g, model("", true), o);
            // The index goes into the failure message, as the text itself may not be printable.
            for (std::size_t k = 0; k < texts.size(); ++k) {
                const std::string code = Generate(g, model(texts[k], false), o);
                EXPECT_EQ(CodeShape(g, code), CodeShape(g, plain))
                    << g.Name() << ", text " << k << (translatable ? "" : ", untranslatable") << ":\n"
                    << code;
                EXPECT_TRUE(CommentsArePlain(code)) << g.Name() << ", text " << k << ":\n" << code;
            }
        }
    }
}

TEST(Generator, CommentLinesBreakAtEveryLineEndAndDefuseWhatEndsAComment)
{
    Grammar g;
    std::string error;
    // The unsafe entry lists sequences separated by a blank, here two of them. The noend entry
    // lists single characters that must not close a comment line: a backslash or an underscore at
    // the end gets a dot after it.
    ASSERT_TRUE(g.Parse("name = T\nreturn = r\ncall = c\nmodel.head = m\nfunction.head = f\ncomment = // {text}\n"
                        "comment.unsafe = ?> \\u\ncomment.noend = \\_\n",
                        error))
        << error;
    // The text is a std::string so that a row can hold a zero byte, given with an explicit length.
    // Some literals are split because a hex escape would otherwise swallow a following letter such
    // as "b". A carriage return with a line feed counts as one break, and trailing blanks go
    // before the end is judged, so "ends _  " gives "ends _.".
    struct Row {
        std::string text;
        std::vector<std::string> lines;
    } rows[] = {
        {"a\rb\r\nc\nd", {"a", "b", "c", "d"}},
        {"a\vb\fc", {"a", "b", "c"}},
        {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", {"a", "b", "c", "d"}},
        {"x ?> y", {"x ? > y"}},
        {"x ?\?>> y", {"x ?? >> y"}},
        {"\\u000a", {"\\ u000a"}},
        {"ends\\", {"ends\\."}},
        {"ends _  ", {"ends _."}},
        {std::string("n\0ul\x01\x7f", 6), {"n?ul??"}},
        {"\xE2\x80\xAE" "bidi\xEF\xBB\xBF", {"?bidi?"}},
        {"\xff\xc0\xafok", {"???ok"}},
        {"caf\xC3\xA9\ttab", {"caf\xC3\xA9 tab"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CommentLines(g, r.text), r.lines) << r.text;
    // Long texts are broken, at blanks where they can be.
    const auto lines = CommentLines(g, std::string(150, 'x') + " " + std::string(60, 'y'));
    // Lines hold up to 96 characters. The first 150 have no blank, so they are cut hard at 96; the
    // remaining 54, a blank and 60 more make 115, which is again too long but can be broken at the
    // blank.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(96, 'x'));
    EXPECT_EQ(lines[1], std::string(54, 'x'));
    EXPECT_EQ(lines[2], std::string(60, 'y'));
    ASSERT_TRUE(g.Parse("name = A\nreturn = r\ncall = c\nmodel.head = m\nfunction.head = f\ncomment.ascii = 1\n", error));
    // The replacement counts characters, not bytes: the accented letter takes two bytes and gives
    // one question mark.
    EXPECT_EQ(CommentLines(g, "caf\xC3\xA9"), std::vector<std::string>{"caf?"});
}

TEST(Generator, IdentifiersStayShortAndAvoidEachLanguagesWords)
{
    struct Row {
        const char* grammar;
        std::string label;
        std::string id;
    } rows[] = {
        {"pascal.grammar", "class", "class_2"},
        {"pascal.grammar", "Try", "Try_2"},
        {"cpp.grammar", "requires", "requires_2"},
        {"python.grammar", "match", "match_2"},
        {"perl.grammar", std::string(5000, 'x'), std::string(59, 'x')},
        {"fortran.grammar", std::string(300, 'y') + "z", std::string(27, 'y')},
        {"python.grammar", std::string("a\0b", 3), "a_b"},
    };
    for (const Row& r : rows) {
        // Each row starts with an empty set, so a "_2" can only come from the language's own words
        // and not from an earlier row.
        std::set<std::string> taken;
        EXPECT_EQ(MakeIdentifier(Load(r.grammar), r.label, taken), r.id) << r.grammar;
    }
    // Names alike once cut stay apart.
    const Grammar perl = Load("perl.grammar");
    // The labels differ only in their last character, far behind the cut, so both shorten to the
    // same name and the second needs a number. The cut at 59 seen above leaves four characters for
    // such a suffix within the limit of 63.
    std::set<std::string> taken;
    const std::string a = MakeIdentifier(perl, std::string(100, 'x') + "1", taken);
    const std::string b = MakeIdentifier(perl, std::string(100, 'x') + "2", taken);
    EXPECT_NE(a, b);
    EXPECT_LE(b.size(), 63u);
}

TEST(Generator, RefusesModelAndUnitNamesThatAreNotIdentifiers)
{
    const Grammar c = Load("c.grammar");
    const ModelSource s = codegentest::RandomModel(0, 0, {0, 1}, 2, 2, 4, 0, 3);
    // Unlike labels, which are turned into identifiers, these names are refused when they do not
    // fit: a line break, a blank, nothing at all, a leading digit, a keyword and a letter outside
    // ASCII.
    for (const char* name : {"gep\nModel", "gep Model", "", "1st", "int", "caf\xC3\xA9"}) {
        Options o;
        o.FunctionName = name;
        EXPECT_THROW(Generate(c, s, o), std::runtime_error) << name;
        // Fresh options put the valid default function name back, so the second exception can only
        // be due to the unit name.
        o = Options{};
        o.UnitName = name;
        EXPECT_THROW(Generate(c, s, o), std::runtime_error) << name;
    }
}

// Constants that are no number (a damaged run's) are written as the
// language's NaN, never as text the language cannot read.
TEST(Generator, ConstantsThatAreNoNumberAreUndefined)
{
    const Grammar c = Load("c.grammar");
    ModelSource s = codegentest::RandomModel(0, 2, {0, 1, 2}, 2, 2, 4, 0, 9);
    // Every constant gets the same value, so it does not matter which of them the model reads.
    // Finding it in the code proves that one is read; without that, the searches below could pass
    // on a model that uses none.
    for (double& k : s.Constants)
        k = 1.2345;
    ASSERT_NE(Generate(c, s, {}).find("1.2345"), std::string::npos) << "the model reads a constant";
    for (double& k : s.Constants)
        k = std::numeric_limits<double>::infinity();
    s.Constants[1] = std::numeric_limits<double>::quiet_NaN();
    s.Constants[2] = -std::numeric_limits<double>::infinity();
    const std::string code = Generate(c, s, {});
    EXPECT_EQ(code.find("inf"), std::string::npos) << code;
    EXPECT_EQ(code.find("nan"), std::string::npos) << code;
}

TEST(Generator, HtmlEscapesEveryText)
{
    // The ampersand that begins an escape must not be escaped again, so the replacement has to
    // treat each character of the input once.
    EXPECT_EQ(ToHtml("if (a < b && c > 'd') \"e\""),
              "<pre>if (a &lt; b &amp;&amp; c &gt; &#39;d&#39;) &quot;e&quot;</pre>");
}

TEST(Generator, RefusesChromosomesThatDoNotFit)
{
    const Grammar c = Load("c.grammar");
    ModelSource s = codegentest::RandomModel(0, 0, {0, 1}, 2, 2, 4, 0, 3);
    s.Codes.pop_back();
    EXPECT_THROW(Generate(c, s, {}), std::runtime_error);
    // The model is built anew to get back the code removed above, so that only the foreign code
    // can cause the second exception.
    s = codegentest::RandomModel(0, 0, {0, 1}, 2, 2, 4, 0, 3);
    s.Codes[0] = 57; // not in the function set
    EXPECT_THROW(Generate(c, s, {}), std::runtime_error);
}

TEST(CodeGenerator, OffersLanguagesPerCategoryAndGateGrammarsForLogic)
{
    CodeGenerator gen(kGrammars);
    ASSERT_TRUE(gen.Ready()) << gen.Problems().join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(gen.Problems().isEmpty()) << gen.Problems().join(QStringLiteral("; ")).toStdString();
    const QStringList ff = gen.Languages(0);
    // These checks also support the order check below: indexOf gives -1 for a missing name, which
    // would count as coming first.
    for (const char* name : {"C", "C++", "Java", "Javascript", "Python"})
        EXPECT_TRUE(ff.contains(QString::fromLatin1(name))) << name;
    EXPECT_LT(ff.indexOf(QStringLiteral("C")), ff.indexOf(QStringLiteral("C++")));
    EXPECT_TRUE(gen.Types(0, QStringLiteral("C")).isEmpty());
    // Category 3 offers gate sets where category 0 has no types. The language is asked for as "c"
    // and still found, so case does not matter in the lookup.
    EXPECT_EQ(gen.Types(3, QStringLiteral("c")),
              (QStringList{QStringLiteral("All Gates"), QStringLiteral("AND-OR-NOT Gates"),
                           QStringLiteral("NAND Gates"), QStringLiteral("NOR Gates")}));
    EXPECT_TRUE(gen.Types(3, QStringLiteral("Cobol")).isEmpty());
    long handle = 0;
    EXPECT_TRUE(gen.Attach(handle));
}

TEST(CodeGenerator, FileExtensions)
{
    CodeGenerator gen(kGrammars);
    struct Row {
        const char* language;
        const char* extension;
    } rows[] = {{"C", "c"}, {"C++", "cpp"}, {"Java", "java"}, {"Javascript", "js"}, {"Python", "py"}, {"Unknown", ""}};
    for (const Row& r : rows)
        EXPECT_EQ(gen.Extension(QString::fromLatin1(r.language)).toStdString(), r.extension) << r.language;
}

TEST(CodeGenerator, WithoutGrammarsIsNotReady)
{
    // A missing folder does not make the constructor throw; the object is just not ready. Init can
    // then be given a folder as its second argument and succeeds on the same object.
    CodeGenerator gen(QStringLiteral("/nonexistent/grammars"));
    EXPECT_FALSE(gen.Ready());
    QVariantList args{QVariant(), kGrammars};
    EXPECT_TRUE(gen.Init(args));
}

} // namespace
