/*
 * Keeps the run's functions in one ordered list and gives them out by index, name or kind, as XML
 * and as file rows. The item type splits the list: type 2 is the static UDFs, and all else, DDFs
 * of type 1 included, counts as the functions list. Each XML setter parses its text first and then
 * swaps only its own part, so the other part survives. Editing methods raise the changed flag and
 * LoadRows lowers it.
 */
#include "platform/core/FunctionSet.h"

#include "interfaces/MrvnError.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace core {

namespace {
constexpr const char* kSource = "FunctionSet";
constexpr long kStaticUdf = 2;
constexpr long kDynamicUdf = 1;

[[noreturn]] void NotFound() { throw MrvnError(31000, kSource, "Function not found."); }

// Surrounding blanks are allowed; empty text or anything that is not a whole number throws error
// 13.
long ParseLong(const QString& text)
{
    bool ok = false;
    const long v = text.trimmed().toLong(&ok);
    if (!ok)
        throw MrvnError(13, kSource, "Type mismatch in function-set text: " + text.toStdString());
    return v;
}

struct LinkName {
    long code;
    const char* name;
    const char* label;
};

// The name is the long form and the label the short one: 10022 is Less Than and LT. A code absent
// here gives an empty string from both lookups.
constexpr LinkName kLinkNames[] = {
    {0, "Addition", "+"},
    {1, "Subtraction", "-"},
    {2, "Multiplication", "*"},
    {3, "Division", "/"},
    {98, "Avg2", "Avg2"},
    {92, "Min", "Min"},
    {95, "Max", "Max"},
    {10001, "And", "And"},
    {10002, "Or", "Or"},
    {10003, "Nand", "Nand"},
    {10004, "Nor", "Nor"},
    {10005, "Xor", "Xor"},
    {10006, "Nxor", "Nxor"},
    {10022, "Less Than", "LT"},
    {10023, "Greater Than", "GT"},
    {10024, "Less Or Equal", "LOE"},
    {10025, "Greater Or Equal", "GOE"},
};
} // namespace

int FunctionSet::FindIndex(long index) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].index == index)
            return static_cast<int>(i);
    }
    return -1;
}

int FunctionSet::SelectedCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& f) { return f.selected; }));
}

// Looks at selected functions only and gives 0 when none is selected, so a caller that sizes genes
// by it needs a lower limit of its own.
long FunctionSet::MaxArity() const
{
    long max = 0;
    for (const auto& f : m_items) {
        if (f.selected)
            max = std::max(max, f.arity);
    }
    return max;
}

int FunctionSet::UdfCount() const
{
    return static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [](const auto& f) { return f.itemtype == kStaticUdf; }));
}

bool FunctionSet::HasDdfs() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& f) { return f.itemtype == kDynamicUdf; });
}

// Gives a copy, so changes to it reach the set only when it is stored again. An unknown index
// throws error 31000; Contains and ArityOf serve where absence is normal.
FunctionItem FunctionSet::GetFunction(long index) const
{
    const int i = FindIndex(index);
    if (i < 0)
        NotFound();
    return m_items[i];
}

// Name and symbol are compared exactly, case included, and the first item in stored order that
// matches by either one wins.
FunctionItem FunctionSet::GetFunctionByName(const QString& name) const
{
    for (const auto& f : m_items) {
        if (f.name == name || f.symbol == name)
            return f;
    }
    NotFound();
}

bool FunctionSet::Contains(long index, bool& found) const
{
    found = FindIndex(index) >= 0;
    return found;
}

bool FunctionSet::ContainsName(const QString& name) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const auto& f) { return f.name == name || f.symbol == name; });
}

QString FunctionSet::Symbol(long index) const { return GetFunction(index).symbol; }

long FunctionSet::ArityOf(long index) const
{
    const int i = FindIndex(index);
    return i < 0 ? -1 : m_items[i].arity;
}

// A known index is overwritten in place, which keeps its position in the stored order; a new one
// goes to the end.
void FunctionSet::Store(const FunctionItem& item)
{
    const int i = FindIndex(item.index);
    if (i >= 0)
        m_items[i] = item;
    else
        m_items.push_back(item);
    m_changed = true;
}

// Flag 1 makes the stored copy editable and flag 0 selects it; with another flag the item is
// stored as it came.
void FunctionSet::AddFunction(const FunctionItem& item, long flag)
{
    FunctionItem f = item;
    if (flag == 1)
        f.editable = true;
    else if (flag == 0)
        f.selected = true;
    Store(f);
}

void FunctionSet::SelectFunction(const FunctionItem& item)
{
    const int i = FindIndex(item.index);
    if (i < 0) {
        FunctionItem f = item;
        f.selected = true;
        m_items.push_back(f);
    } else {
        // The record's whole state: its check mark and weight, and for a user
        // function its edited script, arity and texts.
        m_items[i] = item;
    }
    m_changed = true;
}

void FunctionSet::RemoveFunction(long index)
{
    const int i = FindIndex(index);
    if (i < 0)
        NotFound();
    m_items.erase(m_items.begin() + i);
    m_changed = true;
}

// Only kind 2 forces the item type; with another kind the item's own type stands, and so decides
// which XML list it belongs to.
void FunctionSet::UpdateFunction(const FunctionItem& item, long kind)
{
    FunctionItem f = item;
    if (kind == kStaticUdf)
        f.itemtype = kStaticUdf;
    Store(f);
}

// The position counts DDFs only, from 0: in the order built-in, DDF, built-in, DDF, position 1 is
// the fourth item. A position past the last DDF throws error 9.
void FunctionSet::SetFunctionAt(int position, const FunctionItem& item)
{
    int seen = 0;
    for (auto& f : m_items) {
        if (f.itemtype != kDynamicUdf)
            continue;
        if (seen++ == position) {
            f = item;
            m_changed = true;
            return;
        }
    }
    throw MrvnError(9, kSource, "Subscript out of range");
}

void FunctionSet::Clear()
{
    m_items.clear();
    m_changed = true;
}

// The attribute order is a contract with ParseItems, which reads by position: a new attribute may
// only go after paramlst, or the later ones shift.
QString FunctionSet::WriteItems(const std::vector<FunctionItem>& items, const QString& root, const QString& element)
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(root);
    for (const auto& f : items) {
        w.writeStartElement(element);
        w.writeAttribute(QStringLiteral("index"), QString::number(f.index));
        w.writeAttribute(QStringLiteral("name"), f.name);
        w.writeAttribute(QStringLiteral("arity"), QString::number(f.arity));
        w.writeAttribute(QStringLiteral("selected"), f.selected ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("editable"), f.editable ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("shortdef"), f.shortdef);
        w.writeAttribute(QStringLiteral("symbol"), f.symbol);
        w.writeAttribute(QStringLiteral("weight"), QString::number(f.weight));
        w.writeAttribute(QStringLiteral("itemtype"), QString::number(f.itemtype));
        w.writeAttribute(QStringLiteral("paramlst"), f.paramlst);
        // A parser turns a raw CR LF into LF; written as a character
        // reference the CR survives, so scripts keep their line ends.
        const QStringList parts = f.definition.split(QLatin1Char('\r'));
        // A definition of a, CR, LF, b splits into a and LF b. The reference goes before each part
        // but the first, which gives a, reference, LF, b.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                w.writeEntityReference(QStringLiteral("#13"));
            w.writeCharacters(parts[i]);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    return xml;
}

std::vector<FunctionItem> FunctionSet::ParseItems(const QString& xml, const QString& elementName)
{
    std::vector<FunctionItem> items;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != elementName)
            continue;
        // Attributes by position, whatever their names.
        const auto attrs = r.attributes();
        auto at = [&](int i) { return i < attrs.size() ? attrs[i].value().toString() : QString(); };
        FunctionItem f;
        // Index and arity are required, since ParseLong rejects the empty text that stands for a
        // missing attribute; weight and item type fall back to 0.
        f.index = ParseLong(at(0));
        f.name = at(1);
        f.arity = ParseLong(at(2));
        f.selected = at(3) == QLatin1String("1");
        f.editable = at(4) == QLatin1String("1");
        f.shortdef = at(5);
        f.symbol = at(6);
        f.weight = at(7).isEmpty() ? 0 : ParseLong(at(7));
        f.itemtype = at(8).isEmpty() ? 0 : ParseLong(at(8));
        f.paramlst = at(9);
        // Reading the text also moves the reader to the element's end. Text inside nested elements
        // is taken along, where the reader's default would be an error.
        f.definition = r.readElementText(QXmlStreamReader::IncludeChildElements);
        items.push_back(std::move(f));
    }
    // The loop also ends at the first syntax error, so the check must follow it; without it a
    // damaged text would yield a shortened list.
    if (r.hasError())
        throw MrvnError(13, kSource, "Invalid function-set text: " + r.errorString().toStdString());
    return items;
}

QString FunctionSet::FunctionsXml() const
{
    std::vector<FunctionItem> items;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(items),
                 [](const auto& f) { return f.itemtype != kStaticUdf; });
    return WriteItems(items, QStringLiteral("Dynamic"), QStringLiteral("item"));
}

QString FunctionSet::UdfsXml() const
{
    std::vector<FunctionItem> items;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(items),
                 [](const auto& f) { return f.itemtype == kStaticUdf; });
    return WriteItems(items, QStringLiteral("UDFs"), QStringLiteral("itm"));
}

// Keeps the items of the other kind and puts the new ones on their side of the list: UDFs behind
// the rest, functions in front of the UDFs. This holds the stored order whichever list is set
// first.
void FunctionSet::ReplaceKinds(bool udfs, const std::vector<FunctionItem>& items)
{
    std::vector<FunctionItem> kept;
    for (const auto& f : m_items) {
        if ((f.itemtype == kStaticUdf) != udfs)
            kept.push_back(f);
    }
    if (udfs) {
        kept.insert(kept.end(), items.begin(), items.end());
    } else {
        std::vector<FunctionItem> merged = items;
        merged.insert(merged.end(), kept.begin(), kept.end());
        kept = std::move(merged);
    }
    m_items = std::move(kept);
    m_changed = true;
}

// Parsing comes first and throws on bad text, so the set is then left as it was.
void FunctionSet::SetFunctionsXml(const QString& xml) { ReplaceKinds(false, ParseItems(xml, QStringLiteral("item"))); }

void FunctionSet::SetUdfsXml(const QString& xml)
{
    auto items = ParseItems(xml, QStringLiteral("itm"));
    // The text may carry another type or none. Without this the items would count as functions at
    // the next split.
    for (auto& f : items)
        f.itemtype = kStaticUdf;
    ReplaceKinds(true, items);
}

QString FunctionSet::LinkingFunctionName(long code) const
{
    for (const auto& l : kLinkNames) {
        if (l.code == code)
            return QString::fromLatin1(l.name);
    }
    return {};
}

QString FunctionSet::LinkingFunctionLabel(long code) const
{
    for (const auto& l : kLinkNames) {
        if (l.code == code)
            return QString::fromLatin1(l.label);
    }
    return {};
}

void FunctionSet::LoadRows(const std::vector<runfile::FunctionRow>& rows)
{
    m_items.clear();
    for (const auto& r : rows) {
        FunctionItem f;
        f.index = r.Index;
        f.weight = r.Weight;
        f.arity = r.Arity;
        f.itemtype = r.ItemType;
        f.selected = r.Selected;
        f.editable = r.Editable;
        f.name = QString::fromStdString(r.Name);
        f.symbol = QString::fromStdString(r.Symbol);
        f.shortdef = QString::fromStdString(r.ShortDef);
        f.definition = QString::fromStdString(r.Definition);
        f.paramlst = QString::fromStdString(r.ParamList);
        m_items.push_back(std::move(f));
    }
    // The items now equal the stored rows, so there is nothing to save.
    m_changed = false;
}

// The row's type text is derived from the item type, so the two cannot disagree. The changed flag
// stays as it is, because making the rows does not yet store them.
std::vector<runfile::FunctionRow> FunctionSet::ToRows() const
{
    std::vector<runfile::FunctionRow> rows;
    for (const auto& f : m_items) {
        runfile::FunctionRow r;
        r.Index = f.index;
        r.Type = f.itemtype == kStaticUdf ? "UDF" : "FF";
        r.Name = f.name.toStdString();
        r.Arity = f.arity;
        r.Selected = f.selected;
        r.Editable = f.editable;
        r.ShortDef = f.shortdef.toStdString();
        r.Symbol = f.symbol.toStdString();
        r.Weight = f.weight;
        r.ItemType = f.itemtype;
        r.ParamList = f.paramlst.toStdString();
        r.Definition = f.definition.toStdString();
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace core
