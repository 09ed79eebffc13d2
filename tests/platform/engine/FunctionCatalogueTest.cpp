/*
 * Holds the engine's table of built-in functions against the templates XML file, a hand-written
 * list of fixed codes and a list of worked cases. The template tests share a fixture that parses
 * the XML before each test and hands out nodes, which are then compared by position or searched
 * for their text. The remaining tests need no file: they walk the math and logic tables, look
 * functions up by index and call their reference implementation.
 */
#include "platform/engine/FunctionCatalogue.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "CatalogueCases.h"

namespace {

using engine::CatalogueFunction;

std::string TemplatesPath() { return std::string(MRVN_SOURCE_DIR) + "/grammars/templates.xml"; }

class TemplatesFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto result = m_doc.load_file(TemplatesPath().c_str());
        // A fatal failure in SetUp makes the test framework skip the test body, so no test queries
        // a document that did not load.
        ASSERT_TRUE(result) << result.description();
    }

    pugi::xml_node Template(const char* name) const
    {
        // The name is pasted between single quotes, so it must not contain one. When nothing
        // matches, the result is a null node, which callers have to assert on.
        return m_doc.select_node((std::string("//templates/template[@name='") + name + "']").c_str()).node();
    }

    pugi::xml_document m_doc;
};

// The function list reads attributes by position: 1 name, 3 symbol, 4 arity,
// 5 index; and the templates reader looks up "symbol" and "idx" by name.
void ExpectTemplateMatches(const pugi::xml_node& tmpl, std::span<const CatalogueFunction> table)
{
    // Without this check a null node would simply have no children, and a missing template would
    // look like an empty one. The assertion leaves just this helper, so the caller still compares
    // its next table.
    ASSERT_TRUE(tmpl);
    std::size_t k = 0;
    for (const auto& node : tmpl.children()) {
        ASSERT_EQ(node.type(), pugi::node_element) << "every child of a natives template is read as a function";
        // Guards the table access below when the file lists more functions than the table has
        // rows.
        ASSERT_LT(k, table.size());
        const CatalogueFunction& f = table[k++];
        std::vector<pugi::xml_attribute> attrs(node.attributes_begin(), node.attributes_end());
        // The checks below index attributes 0 to 4 directly, so the count has to be settled first.
        ASSERT_EQ(attrs.size(), 5u) << f.Name;
        EXPECT_STREQ(node.name(), "function");
        EXPECT_STREQ(attrs[0].value(), f.Name);
        EXPECT_STREQ(attrs[2].name(), "symbol");
        EXPECT_STREQ(attrs[2].value(), f.Symbol);
        EXPECT_EQ(attrs[3].as_int(), f.Arity) << f.Name;
        EXPECT_EQ(attrs[4].as_int(), f.Index) << f.Name;
        EXPECT_STREQ(attrs[4].name(), "idx");
        // The default of -1 tells a missing attribute from a real 0, which is the index of
        // Addition.
        EXPECT_EQ(node.attribute("idx").as_int(-1), f.Index);
        EXPECT_STREQ(node.text().get(), f.Definition);
    }
    EXPECT_EQ(k, table.size()) << "the file lists fewer functions than the engine knows";
}

TEST_F(TemplatesFile, NativesAgreeWithTheEngineCatalogue)
{
    ExpectTemplateMatches(Template("FFnatives"), engine::MathCatalogue());
    ExpectTemplateMatches(Template("LSnatives"), engine::LogicCatalogue());
}

TEST_F(TemplatesFile, BodyTemplatesExistForEveryCategoryType)
{
    for (const char* name : {"UDFbody", "DDFbody"})
        for (const char* type : {"FF", "CL", "TS", "LS", "default"}) {
            const std::string path = std::string("//templates/template[@name='") + name + "' and @type='" + type + "']";
            const auto node = m_doc.select_node(path.c_str()).node();
            ASSERT_TRUE(node) << name << " " << type;
            const std::string text = node.text().get();
            // The raw text is compared without trimming, so even a line break before the brace
            // fails.
            EXPECT_EQ(text.front(), '{') << "the body follows the function head directly";
            EXPECT_EQ(text.back(), '}');
            EXPECT_NE(text.find("return"), std::string::npos);
        }
}

TEST(FunctionCatalogue, IndicesAndSymbolsAreUniqueAndFixedCodesHold)
{
    // The sets live outside the table loop, so a value used in both the math and the logic table
    // is caught as well.
    std::set<int> indices;
    std::set<std::string> symbols, names;
    for (auto table : {engine::MathCatalogue(), engine::LogicCatalogue()})
        for (const auto& f : table) {
            EXPECT_TRUE(indices.insert(f.Index).second) << f.Index;
            EXPECT_TRUE(symbols.insert(f.Symbol).second) << f.Symbol;
            EXPECT_TRUE(names.insert(f.Name).second) << f.Name;
            EXPECT_GE(f.Arity, 1);
            EXPECT_LE(f.Arity, engine::kMaxCatalogueArity);
            // Indices 999 and 10000 pass; 1000 and 9999 fail.
            EXPECT_TRUE(f.Index < 1000 || f.Index > 9999) << "1000 and up belong to user functions";
            EXPECT_NE(f.Reference, nullptr);
        }
    // The codes are written out instead of read from the table, so renumbering a function fails
    // here even when its new index is unique.
    const std::map<int, std::string> fixed = {{0, "Addition"},
                                              {1, "Subtraction"},
                                              {2, "Multiplication"},
                                              {3, "Division"},
                                              {92, "Min"},
                                              {95, "Max"},
                                              {98, "Avg2"},
                                              {10001, "And"},
                                              {10002, "Or"},
                                              {10003, "Nand"},
                                              {10004, "Nor"},
                                              {10005, "Xor"},
                                              {10006, "Nxor"},
                                              {10022, "Less Than"},
                                              {10023, "Greater Than"},
                                              {10024, "Less Or Equal"},
                                              {10025, "Greater Or Equal"}};
    for (const auto& [index, name] : fixed) {
        const auto* f = engine::FindCatalogueFunction(index);
        ASSERT_NE(f, nullptr) << index;
        EXPECT_EQ(f->Name, name);
        EXPECT_EQ(f->Arity, 2);
    }
    EXPECT_EQ(engine::FindCatalogueFunction(1000), nullptr);
}

TEST(FunctionCatalogue, EveryFunctionHasCasesIncludingUndefinedPoints)
{
    std::set<int> covered;
    for (const auto& c : enginetest::CatalogueCases())
        covered.insert(c.Index);
    for (auto table : {engine::MathCatalogue(), engine::LogicCatalogue()})
        for (const auto& f : table)
            EXPECT_TRUE(covered.count(f.Index)) << "no cases for " << f.Name;
}

TEST(FunctionCatalogue, ReferenceFollowsTheDocumentedDefinition)
{
    for (const auto& c : enginetest::CatalogueCases()) {
        const auto* f = engine::FindCatalogueFunction(c.Index);
        ASSERT_NE(f, nullptr) << c.Index;
        const double got = f->Reference(c.Args);
        // NaN compares unequal to everything, itself included, so an undefined result needs its
        // own branch. For the others the tolerance is relative above 1 and absolute below: an
        // expected 1000 allows 1e-9, an expected 0.001 allows 1e-12.
        if (std::isnan(c.Expected))
            EXPECT_TRUE(std::isnan(got)) << f->Name << " at " << c.Args[0] << ", " << c.Args[1] << " gave " << got;
        else
            EXPECT_NEAR(got, c.Expected, 1e-12 * std::max(1.0, std::fabs(c.Expected)))
                << f->Name << " at " << c.Args[0] << ", " << c.Args[1] << ", " << c.Args[2] << ", " << c.Args[3];
    }
}

} // namespace
