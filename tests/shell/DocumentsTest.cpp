/*
 * Checks the records that describe document types and open documents, and the collections that
 * hold them, without starting the shell. Types are compared by control name, open documents by
 * window handle and path. A duplicate key or a failed Item or Remove is expected to throw
 * MrvnError, while the searches by menu id and by extension answer null when nothing matches.
 */
#include "interfaces/MrvnError.h"
#include "shell/BaseChild.h"
#include "shell/Document.h"
#include "shell/DocumentCollection.h"
#include "shell/DocumentType.h"
#include "shell/DocumentTypeCollection.h"
#include "shell/ShellContext.h"

#include <gtest/gtest.h>

using namespace shell;

namespace {

// The loader is fixed to NEW and the init method to an empty text, so the tests vary just the
// other four fields.
std::shared_ptr<DocumentType> Type(const QString& name, const QString& control, long menu, const QString& ext)
{
    auto type = std::make_shared<DocumentType>();
    type->Init(name, control, menu, QStringLiteral("NEW"), QString(), ext);
    return type;
}

} // namespace

TEST(DocumentType, EqualityByTypeNameAndInit2Defaults)
{
    auto a = Type("Run", "MRVN5Control.Base", 57600, "gep");
    auto b = Type("Other name", "MRVN5Control.Base", 0, "xyz");
    auto c = Type("Run", "mrvn5control.base", 57600, "gep");
    EXPECT_TRUE(a->Equals(a.get()));
    // The two differ in name, menu id and extension; the equal control name alone decides.
    EXPECT_TRUE(a->Equals(b.get()));
    EXPECT_FALSE(a->Equals(c.get())); // letter case counts
    EXPECT_FALSE(a->Equals(nullptr));
    // Closing is off on a new type until SetCanClose turns it on.
    EXPECT_FALSE(a->CanClose());

    DocumentType runtime;
    runtime.Init2(QStringLiteral("Iris"), QStringLiteral("MRVN5Control.Base"));
    EXPECT_EQ(runtime.MenuNewId(), 0);
    EXPECT_EQ(runtime.LoaderClass(), QStringLiteral("NEW"));
    EXPECT_TRUE(runtime.IsNewLoader());
    EXPECT_FALSE(runtime.HasInitMethod());
    EXPECT_TRUE(runtime.Extension().isEmpty());
    DocumentType wizard;
    wizard.Init("Run", "X", 1, "new", "Setup", "gep");
    EXPECT_TRUE(wizard.IsNewLoader()); // any letter case
    EXPECT_TRUE(wizard.HasInitMethod());
}

TEST(DocumentTypeCollection, LookupsAndDuplicates)
{
    DocumentTypeCollection types;
    types.Add(Type("Run", "MRVN5Control.Base", 57600, "gep"));
    types.Add(Type("Home", "MRVN5Control.Home", 0, ""));
    EXPECT_THROW(types.Add(Type("Again", "MRVN5Control.Base", 1, "x")), MrvnError);
    // The refused Add must leave the collection as it was.
    EXPECT_EQ(types.Count(), 2);
    EXPECT_EQ(types.GetByMenuNewId(57600)->Name(), QStringLiteral("Run"));
    EXPECT_EQ(types.GetByMenuNewId(57601), nullptr);
    EXPECT_EQ(types.GetByExtension(QStringLiteral("gep"))->Name(), QStringLiteral("Run"));
    // The extension is compared as it is stored, with its letter case and without a leading dot,
    // so a caller has to pass it in that form.
    EXPECT_EQ(types.GetByExtension(QStringLiteral("GEP")), nullptr);
    EXPECT_EQ(types.GetByExtension(QStringLiteral(".gep")), nullptr);
    // A fresh object is found as well, because Contains goes by control name and not by address.
    EXPECT_TRUE(types.Contains(Type("x", "MRVN5Control.Home", 0, "").get()));
    EXPECT_EQ(types.Item(QStringLiteral("MRVN5Control.Home"))->Name(), QStringLiteral("Home"));
    EXPECT_THROW(types.Item(QStringLiteral("nope")), MrvnError);
    // Positions count from 1, so with two types 3 is past the end.
    EXPECT_THROW(types.Item(3), MrvnError);
    types.Remove(1);
    // Home has moved from position 2 to 1, so a position must not be kept across a Remove.
    EXPECT_EQ(types.Item(1)->Name(), QStringLiteral("Home"));
    EXPECT_THROW(types.Remove(QStringLiteral("MRVN5Control.Base")), MrvnError);
}

TEST(DocumentCollection, KeyedByWindowHandleAndPathsCaseSensitive)
{
    ShellContext context;
    BaseChild first(context);
    BaseChild second(context);
    ASSERT_NE(first.hWnd(), second.hWnd());
    auto type = Type("Run", "MRVN5Control.Base", 57600, "gep");

    DocumentCollection documents;
    auto a = documents.AddNew(QStringLiteral("A.gep"), QStringLiteral("/runs/A.gep"), &first, type);
    // The handle is the key, so a second record for the same window is refused even with another
    // name and path.
    EXPECT_THROW(documents.AddNew(QStringLiteral("B.gep"), QStringLiteral("/runs/B.gep"), &first, type), MrvnError);
    // The collection does not keep paths unique. Whoever must not open a file twice has to ask
    // ContainsPath first.
    documents.AddNew(QStringLiteral("A.gep"), QStringLiteral("/runs/A.gep"), &second, type);
    EXPECT_EQ(documents.Count(), 2);

    EXPECT_TRUE(documents.ContainsPath(QStringLiteral("/runs/A.gep")));
    EXPECT_FALSE(documents.ContainsPath(QStringLiteral("/runs/a.gep")));
    EXPECT_TRUE(documents.ContainsHandle(first.hWnd()));
    EXPECT_EQ(documents.Item(QString::number(first.hWnd())), a);

    // Same path, different windows: not equal.
    Document other;
    other.Init(QStringLiteral("A.gep"), QStringLiteral("/runs/A.gep"), &second, type);
    EXPECT_FALSE(a->Equals(&other));
    // Here other matches the record of the second window, which has the same handle and path.
    EXPECT_TRUE(documents.Contains(&other));
    Document same;
    same.Init(QStringLiteral("renamed"), QStringLiteral("/runs/A.gep"), &first, nullptr);
    // Handle and path are enough: the name differs and the type is null, yet the two are equal.
    EXPECT_TRUE(a->Equals(&same));
    EXPECT_FALSE(a->Equals(nullptr));

    documents.Remove(QString::number(first.hWnd()));
    EXPECT_FALSE(documents.ContainsHandle(first.hWnd()));
    EXPECT_THROW(documents.Item(QString::number(first.hWnd())), MrvnError);
    EXPECT_THROW(documents.Remove(QStringLiteral("12")), MrvnError);
}
