#include <gtest/gtest.h>

#include <QStringList>

#include "CodegenFixtures.h"
#include "platform/codegen/CodeGenerator.h"
#include "platform/codegen/Grammar.h"

namespace {

using namespace codegen;

const QString kGrammars = QStringLiteral(MRVN_SOURCE_DIR "/grammars");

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
    EXPECT_EQ(Fill("({0} + {1})", {"a", "b"}), "(a + b)");
    EXPECT_EQ(Fill("{name}({args}) {{x}}", {}, {{"name", "f"}, {"args", "1, 2"}}), "f(1, 2) {x}");
    EXPECT_EQ(Fill("{unknown} {3}", {"a"}), "{unknown} {3}");
}

TEST(Generator, MakesIdentifiersOfLabels)
{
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
    EXPECT_EQ(MakeIdentifier(c, "sepal length", taken), "sepal_length_2");
}

TEST(Generator, CaseInsensitiveLanguagesCompareNamesWithoutCase)
{
    Grammar g;
    std::string error;
    ASSERT_TRUE(g.Parse("name = Ci\ncase_sensitive = 0\nreserved = BEGIN\nreturn = r\ncall = c\nmodel.head = m\n"
                        "function.head = f\n",
                        error));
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
    EXPECT_NE(code.find("= d["), std::string::npos) << code;
    // Without labels the inputs are read in place.
    o.UseLabels = false;
    EXPECT_EQ(Generate(c, s, o).find("return_2"), std::string::npos);
}

TEST(Generator, HtmlEscapesEveryText)
{
    EXPECT_EQ(ToHtml("if (a < b && c > 'd') \"e\""),
              "<pre>if (a &lt; b &amp;&amp; c &gt; &#39;d&#39;) &quot;e&quot;</pre>");
}

TEST(Generator, RefusesChromosomesThatDoNotFit)
{
    const Grammar c = Load("c.grammar");
    ModelSource s = codegentest::RandomModel(0, 0, {0, 1}, 2, 2, 4, 0, 3);
    s.Codes.pop_back();
    EXPECT_THROW(Generate(c, s, {}), std::runtime_error);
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
    for (const char* name : {"C", "C++", "Java", "Javascript", "Python"})
        EXPECT_TRUE(ff.contains(QString::fromLatin1(name))) << name;
    EXPECT_LT(ff.indexOf(QStringLiteral("C")), ff.indexOf(QStringLiteral("C++")));
    EXPECT_TRUE(gen.Types(0, QStringLiteral("C")).isEmpty());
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
    CodeGenerator gen(QStringLiteral("/nonexistent/grammars"));
    EXPECT_FALSE(gen.Ready());
    QVariantList args{QVariant(), kGrammars};
    EXPECT_TRUE(gen.Init(args));
}

} // namespace
