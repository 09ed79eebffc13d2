/*
 * Keeps a table of functions with their check marks and weights, and a filtered list of rows taken
 * from it. m_table is filled from slot 0 without gaps, an empty name marking a free slot; m_rows
 * holds copies of the entries that pass the show choice. RefillList copies table to rows and
 * WriteBackRows copies rows to table, so a change on one side needs the matching call. User
 * gestures go to m_events, which can refuse many of them through a cancel flag. Init must run
 * first, because RefillList and WriteBackRows do nothing before it.
 */
#include "library/functions/FunctionList.h"

#include "interfaces/IModel.h"
#include "interfaces/IModelHistory.h"
#include "interfaces/KeyedTextCollection.h"
#include "interfaces/MrvnError.h"
#include "library/foundation/ClipBoardHelpers.h"
#include "library/foundation/LocalizationLib.h"
#include "library/foundation/StringHelpers.h"
#include "library/foundation/Templates.h"
#include "library/foundation/XMLSharedLib.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/shellbase/ScopeGuard.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace functions {
namespace {

constexpr const char* kSource = "ctlFunctionList";
constexpr long kNotFound = 31000;
// SetSelectorValue ignores this value and leaves the box as it is.
constexpr long kMissingSelector = -999999;
// Template codes of the natives: every category but logic synthesis, and
// logic synthesis.
constexpr long kMathTemplates = 0;
constexpr long kLogicTemplates = 3;
// Bounds the redraws in RandomSelection, which would otherwise go on forever when no function has
// a suitable arity.
constexpr int kMaxRedraws = 2000;

// Settings of the list, in the order they are read.
constexpr const char* kCheckedColourKey = "Functions.Checked.Forecolor";
constexpr const char* kUncheckedColourKey = "Functions.UnChecked.Forecolor";
constexpr const char* kFunctionsDefaultKey = "Functions.NumberOfFunctions.Default";
constexpr const char* kMaxArityDefaultKey = "Functions.MaxArity.Default";
constexpr const char* kFunctionsMaxKey = "Functions.Random.Functions.Max";
constexpr const char* kArityMaxKey = "Functions.Random.Arity.Max";
constexpr const char* kShowDefaultKey = "Functions.Show.Default";

// Being marked noreturn, it lets FindByName and FindBySymbol end without a return value.
[[noreturn]] void NotFound() { throw MrvnError(kNotFound, kSource, "Function not found."); }

// A whole number typed by the user, in the user's locale.
bool ParseUserNumber(const QString& text, double& value)
{
    // Fractions pass as well; the callers cut or round the result themselves.
    if (!foundation::LocalizationLib::IsNumericText(text))
        return false;
    bool ok = false;
    value = QLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

// A missing attribute reads as empty text and so raises the mismatch too, whereas AttributeText
// gives an empty string for it.
long AttributeLong(const pugi::xml_attribute& attribute)
{
    bool ok = false;
    const long value = QString::fromUtf8(attribute.value()).trimmed().toLong(&ok);
    if (!ok)
        throw MrvnError(13, kSource, std::string("Type mismatch: ") + attribute.value());
    return value;
}

// Counts from 0 in document order and ignores attribute names, so the order in which attributes
// are written matters. A position past the end gives a null attribute.
pugi::xml_attribute AttributeAt(const pugi::xml_node& node, int position)
{
    int i = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++i)
        if (i == position)
            return a;
    return {};
}

QString AttributeText(const pugi::xml_node& node, int position)
{
    return QString::fromUtf8(AttributeAt(node, position).value());
}

// A record from an element of the UDF list or function-set text: the ten
// attributes by position and the element text.
FunctionItem ReadItemElement(const pugi::xml_node& element)
{
    FunctionItem item;
    item.index = AttributeLong(AttributeAt(element, 0));
    item.name = AttributeText(element, 1);
    item.arity = AttributeLong(AttributeAt(element, 2));
    // Only the exact text "1" sets these flags; "true" reads as false.
    item.selected = AttributeText(element, 3) == QLatin1String("1");
    item.editable = AttributeText(element, 4) == QLatin1String("1");
    item.shortdef = AttributeText(element, 5);
    item.symbol = AttributeText(element, 6);
    item.weight = AttributeLong(AttributeAt(element, 7));
    item.itemtype = AttributeLong(AttributeAt(element, 8));
    item.paramlst = AttributeText(element, 9);
    item.definition = foundation::XMLSharedLib::GetNodeText(element);
    return item;
}

// pugixml copies the buffer, so utf8 may go out of scope while the document lives on. The
// whitespace option keeps a text of blanks when it is the sole content of its element. Malformed
// text gives false.
bool Parse(pugi::xml_document& document, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return document.load_buffer(utf8.constData(), static_cast<std::size_t>(utf8.size()),
                                pugi::parse_default | pugi::parse_ws_pcdata_single);
}

// The pattern of the search box as a regular expression matching the whole
// name: "*" any run of characters, "?" one character, "#" one digit and a
// bracketed list one of its characters ("!" first: none of them, "a-z" a
// range). Everything else, an unclosed "[" included, stands for itself.
QString SearchPattern(const QString& search)
{
    // Example: "a#[!b-d]*" becomes "a[0-9][^b-d].*" inside the anchors added at the end.
    QString pattern;
    for (qsizetype i = 0; i < search.size(); ++i) {
        const QChar c = search.at(i);
        if (c == QLatin1Char('*')) {
            pattern += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            pattern += QLatin1Char('.');
        } else if (c == QLatin1Char('#')) {
            pattern += QStringLiteral("[0-9]");
        } else if (c == QLatin1Char('[') && search.indexOf(QLatin1Char(']'), i + 1) > i + 1) {
            // The test above needs at least one character between the brackets, so "[]" is taken
            // as two ordinary characters.
            const qsizetype close = search.indexOf(QLatin1Char(']'), i + 1);
            QString body = search.mid(i + 1, close - i - 1);
            QString set = QStringLiteral("[");
            // A "!" alone in the brackets is not a negation: "[!]" matches an exclamation mark.
            if (body.startsWith(QLatin1Char('!')) && body.size() > 1) {
                set += QLatin1Char('^');
                body.remove(0, 1);
            }
            for (qsizetype j = 0; j < body.size(); ++j) {
                const QChar b = body.at(j);
                // A hyphen forms a range only between two characters; at either end it is escaped
                // and stands for itself, as in "[a-]".
                const bool range = b == QLatin1Char('-') && j > 0 && j + 1 < body.size();
                if (range || b.isLetterOrNumber())
                    set += b;
                else
                    set += QLatin1Char('\\') + QString(b);
            }
            pattern += set + QLatin1Char(']');
            // Moves to the closing bracket, which the loop's increment then steps over.
            i = close;
        } else {
            pattern += QRegularExpression::escape(QString(c));
        }
    }
    return QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z");
}

} // namespace

QString FunctionWeightLimitMessage()
{
    return QStringLiteral("You can only use up to ") + QString::number(kFunctionWeightLimit)
           + QStringLiteral(" functions.");
}

// Items count from 1. A model is loaded before it is asked about validity or use, so a search
// without a hit loads the whole history; the first hit ends it.
bool HistoryUsesFunction(IModelHistory& history, long index, bool validOnly)
{
    for (long i = 1; i <= history.Count(); ++i) {
        const auto model = history.Item(i);
        if (!model)
            continue;
        if (!model->IsLoaded())
            history.LoadModel(model);
        if ((!validOnly || model->IsValid()) && model->UsesFunction(index))
            return true;
    }
    return false;
}

FunctionList::FunctionList() : m_weightLimitMessage(FunctionWeightLimitMessage()) {}

// Set-up ------------------------------------------------------------------

void FunctionList::LoadSettings(const KeyedTextCollection* settings)
{
    // The settings are read once. Null settings count as read too, so later calls leave the
    // present values alone.
    if (m_settingsRead)
        return;
    if (settings) {
        // The keys in their order; a missing key ends the reading there (the
        // keys after it keep their values) and the next Init reads again.
        const auto item = [settings](const char* key) { return settings->Item(QLatin1String(key)); };
        const struct {
            const char* Key;
            std::function<void(const QString&)> Read;
        } entries[] = {
            {kCheckedColourKey, [this](const QString& v) { m_checkedColour = static_cast<unsigned>(v.toLong()); }},
            {kUncheckedColourKey, [this](const QString& v) { m_uncheckedColour = static_cast<unsigned>(v.toLong()); }},
            {kFunctionsDefaultKey, [this](const QString& v) { m_selectorText[0] = v; }},
            {kMaxArityDefaultKey, [this](const QString& v) { m_selectorText[1] = v; }},
            {kFunctionsMaxKey, [this](const QString& v) { m_selectorMax[0] = std::max(0L, v.toLong()); }},
            {kArityMaxKey, [this](const QString& v) { m_selectorMax[1] = std::max(0L, v.toLong()); }},
        };
        bool complete = true;
        for (const auto& entry : entries) {
            complete = settings->Contains(QLatin1String(entry.Key));
            if (!complete)
                break;
            entry.Read(item(entry.Key));
        }
        // Clamped after the loop because the box texts are read before their maxima: a default of
        // 50 with a maximum of 20 ends as "20".
        ClampSelector(0);
        ClampSelector(1);
        // Read even when the loop above stopped at a missing key.
        if (settings->Contains(QLatin1String(kShowDefaultKey)))
            m_showDefault = item(kShowDefaultKey).toInt();
        if (!complete)
            return;
    }
    m_settingsRead = true;
}

void FunctionList::SetWeightLimit(long limit, const QString& message)
{
    m_weightLimit = limit;
    m_weightLimitMessage = message;
}

// Empties the table and loads the built-in functions for the two native kinds; another kind starts
// empty and is filled by SetValue. On the first call m_initialized is still false while the show
// list is built, so the refills inside do nothing and the rows appear with a later refill, such as
// the one in SetValue.
void FunctionList::Init(long kind, const QString& editableName, bool useAritiesAndEditable, bool addDefaults,
                        bool showOtherDefaults)
{
    m_editableName = editableName;
    m_kind = kind;
    m_table.fill(FunctionItem{});
    m_rows.clear();
    m_selectedRow = -1;
    try {
        if (kind == BuiltInList)
            LoadNatives(kMathTemplates);
        else if (kind == LogicList)
            LoadNatives(kLogicTemplates);
    } catch (const std::exception&) {
        // A missing templates file leaves the table empty.
    }
    BuildShowList(useAritiesAndEditable, addDefaults, showOtherDefaults);
    m_initialized = true;
    SetStatus(StatusIdle);
    NotifyView();
}

// Takes name, symbol, arity and index from attribute positions 0, 2, 3 and 4, and uses the element
// text for both definitions. A bad number throws to Init, which keeps the functions read up to
// then.
void FunctionList::LoadNatives(long templateCode)
{
    foundation::Templates templates;
    if (TemplatesPath.isEmpty())
        templates.Init(templateCode);
    else
        templates.Init(templateCode, TemplatesPath);
    int slot = 0;
    for (pugi::xml_node child = templates.GetTemplateNode().first_child(); child && slot < kSlotCount;
         child = child.next_sibling()) {
        // Comments and text nodes use up no slot, so the table stays without gaps.
        if (child.type() != pugi::node_element)
            continue;
        FunctionItem item;
        item.name = AttributeText(child, 0);
        item.symbol = AttributeText(child, 2);
        item.arity = AttributeLong(AttributeAt(child, 3));
        item.index = AttributeLong(AttributeAt(child, 4));
        item.definition = QString::fromUtf8(child.text().get());
        item.shortdef = item.definition;
        m_table[static_cast<std::size_t>(slot++)] = item;
    }
    RefillList();
}

// The order of the entries matters, because m_showDefault is a position and not a code: position 2
// is "Active Model Functions" when useAritiesAndEditable is set and "Search" when it is not.
void FunctionList::BuildShowList(bool useAritiesAndEditable, bool addDefaults, bool showOtherDefaults)
{
    m_show.clear();
    m_show.push_back({QStringLiteral("All"), ShowAll});
    m_show.push_back({QStringLiteral("Selected Only"), ShowSelected});
    if (useAritiesAndEditable) {
        m_show.push_back({QStringLiteral("Active Model Functions"), ShowActiveModel});
        m_show.push_back({QStringLiteral("History Functions"), ShowHistory});
        m_show.push_back({QStringLiteral("Not in Use"), ShowNotInUse});
    }
    m_show.push_back({QStringLiteral("Search"), ShowSearch});
    if (addDefaults && showOtherDefaults) {
        m_show.push_back({QStringLiteral("Classification Default"), ShowClassificationDefault});
        m_show.push_back({QStringLiteral("Logistic Regression Default"), ShowLogisticDefault});
        m_show.push_back({QStringLiteral("Regression Default"), ShowRegressionDefault});
        m_show.push_back({QStringLiteral("Time Series Default"), ShowTimeSeriesDefault});
    }
    if (addDefaults && !showOtherDefaults)
        m_show.push_back({QStringLiteral("Default"), ShowDefault});
    if (useAritiesAndEditable) {
        // Arity 1 gets ShowArity1 and arity 4 gets ShowArity1 + 3; Passes turns the code back into
        // the arity in the same way, so these codes must stay consecutive.
        for (long arity = 1; arity <= 4; ++arity)
            m_show.push_back({QStringLiteral("Arity %1 Only").arg(arity), ShowArity1 + arity - 1});
        if (!m_editableName.isEmpty())
            m_show.push_back({m_editableName + QStringLiteral(" Only"), ShowEditable});
    }
    // A default position outside the list falls back to 0, "All".
    const int position = m_showDefault >= 0 && m_showDefault < static_cast<int>(m_show.size()) ? m_showDefault : 0;
    SelectShow(position);
}

// The refill stands after the handler, so the rows also show what was loaded before a bad entry.
void FunctionList::SetValue(const QString& text)
{
    try {
        if (m_kind == UdfList)
            LoadUdfXml(text);
        else
            ApplyFunctionSetXml(text);
    } catch (const std::exception&) {
        // The entries before a bad one stay loaded.
    }
    RefillList();
}

void FunctionList::LoadUdfXml(const QString& text)
{
    pugi::xml_document document;
    if (!Parse(document, text))
        return;
    for (pugi::xml_node child = document.document_element().first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // The element is read completely before the table is touched, so a bad one leaves no
        // half-filled slot.
        const FunctionItem item = ReadItemElement(child);
        m_table[static_cast<std::size_t>(FirstFreeSlot())] = item;
    }
}

// A function already in the table is only checked and given the stored weight; its name and
// definition stay those of the table. An unknown index is added from the entry in full. A text
// without Dynamic items changes nothing.
void FunctionList::ApplyFunctionSetXml(const QString& text)
{
    pugi::xml_document document;
    if (!Parse(document, text))
        return;
    const pugi::xpath_node first = document.select_node("//Dynamic/item");
    for (pugi::xml_node entry = first.node(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element)
            continue;
        const long index = AttributeLong(AttributeAt(entry, 0));
        bool found = false;
        const int slot = FindByIndex(index, found);
        if (found) {
            m_table[static_cast<std::size_t>(slot)].selected = true;
            m_table[static_cast<std::size_t>(slot)].weight = AttributeLong(AttributeAt(entry, 7));
        } else {
            const FunctionItem item = ReadItemElement(entry);
            m_table[static_cast<std::size_t>(FirstFreeSlot())] = item;
        }
    }
}

// Checks functions in the present table by symbol, not by index as ApplyFunctionSetXml does.
// Unless allFunctions is set, functions already checked and those that are not built-in are passed
// over. An unknown symbol throws to the caller, and the entries before it stay applied. UDF lists
// are left alone.
void FunctionList::ApplySelection(const QString& functionSet, bool allFunctions)
{
    if (m_kind == UdfList)
        return;
    pugi::xml_document document;
    if (!Parse(document, functionSet))
        return;
    // Holds back view updates during the loop, so the view is told once at the end; the guard also
    // releases the lock when FindBySymbol throws.
    ++m_viewLock;
    shellbase::ScopeGuard unlock([] {},
                                 [this] {
                                     --m_viewLock;
                                     NotifyView();
                                 });
    const pugi::xpath_node first = document.select_node("//Dynamic/item");
    for (pugi::xml_node entry = first.node(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element)
            continue;
        const QString symbol = AttributeText(entry, 6);
        FunctionItem& item = m_table[static_cast<std::size_t>(FindBySymbol(symbol))];
        if (!allFunctions && (item.selected || item.itemtype != BuiltInFunction))
            continue;
        item.selected = true;
        item.weight = AttributeLong(AttributeAt(entry, 7));
        // The shown copy is changed along with the table entry, so no refill is needed here.
        for (FunctionItem& row : m_rows) {
            if (row.symbol != symbol)
                continue;
            row.selected = true;
            if (row.weight == 0)
                row.weight = 1;
            break;
        }
    }
}

// Counts ----------------------------------------------------------------------

int FunctionList::DefinedCount() const
{
    // Stops at the first empty name, so the table must have no gaps: a function behind one would
    // be missing from the counts, the filters and the gestures that loop up to this number.
    int n = 0;
    while (n < kSlotCount && !m_table[static_cast<std::size_t>(n)].name.isEmpty())
        ++n;
    return n;
}

long FunctionList::SelectedCount() const
{
    long count = 0;
    for (int s = 0; s < DefinedCount(); ++s)
        if (m_table[static_cast<std::size_t>(s)].selected)
            ++count;
    return count;
}

// Looks at the whole table, so it equals DefinedCount as long as there is no gap.
long FunctionList::Functions() const
{
    return static_cast<long>(
        std::count_if(m_table.begin(), m_table.end(), [](const FunctionItem& f) { return !f.name.isEmpty(); }));
}

// Weights of unchecked functions do not count: checked weights 3 and 1 beside an unchecked 5 give
// 4. This sum is what is held against m_weightLimit.
long FunctionList::TotalWeight() const
{
    long total = 0;
    for (int s = 0; s < DefinedCount(); ++s)
        if (m_table[static_cast<std::size_t>(s)].selected)
            total += m_table[static_cast<std::size_t>(s)].weight;
    return total;
}

// RenumberUserFunctions numbers dynamic and static functions together from 0, so their count is
// the next number: after 0, 1 and 2 it is 3.
long FunctionList::NextDFSymbolNumber() const
{
    long count = 0;
    for (int s = 0; s < DefinedCount(); ++s) {
        const long type = m_table[static_cast<std::size_t>(s)].itemtype;
        if (type == DynamicUdf || type == StaticUdf)
            ++count;
    }
    return count;
}

// Returns the lowest free index from the type's base on and so fills holes: with base and base + 2
// taken, it gives base + 1.
long FunctionList::NextIndex(long itemType) const
{
    const long base = itemType == DynamicUdf ? kDynamicIndexBase : itemType == StaticUdf ? kStaticIndexBase : 0;
    for (long k = 0;; ++k) {
        bool found = false;
        FindByIndex(base + k, found);
        if (!found)
            return base + k;
    }
}

// The table -------------------------------------------------------------------

void FunctionList::SetFunctions(const std::vector<FunctionItem>& items)
{
    // Replaces entries whose index is in the table and ignores the others. The rows keep their old
    // copies until the next RefillList.
    for (const FunctionItem& item : items) {
        bool found = false;
        const int slot = FindByIndex(item.index, found);
        if (found)
            m_table[static_cast<std::size_t>(slot)] = item;
    }
}

// Replaces the whole table. Items beyond the number of slots are dropped, and slots beyond the
// items become free.
void FunctionList::RestoreTable(const std::vector<FunctionItem>& items)
{
    m_table.fill(FunctionItem{});
    for (std::size_t i = 0; i < items.size() && i < m_table.size(); ++i)
        m_table[i] = items[i];
    RefillList();
}

int FunctionList::FindByName(const QString& name) const
{
    for (int s = 0; s < kSlotCount; ++s)
        if (m_table[static_cast<std::size_t>(s)].name == name)
            return s;
    NotFound();
}

int FunctionList::FindBySymbol(const QString& symbol) const
{
    for (int s = 0; s < kSlotCount; ++s)
        if (m_table[static_cast<std::size_t>(s)].symbol == symbol)
            return s;
    NotFound();
}

// Reports a miss through found and -1, for callers to whom a missing index is normal; the searches
// by name and by symbol throw instead.
int FunctionList::FindByIndex(long index, bool& found) const
{
    for (int s = 0; s < kSlotCount; ++s) {
        if (m_table[static_cast<std::size_t>(s)].index == index) {
            found = true;
            return s;
        }
    }
    found = false;
    return -1;
}

bool FunctionList::IsLastFunction(long index) const
{
    bool found = false;
    const int slot = FindByIndex(index, found);
    if (!found)
        return false;
    // The first test keeps slot + 1 inside the table when the function sits in the final slot.
    return slot == kSlotCount - 1 || m_table[static_cast<std::size_t>(slot + 1)].name.isEmpty();
}

// Changes the table alone; RunItemCommand renumbers and refills the rows afterwards. An unknown
// index changes nothing.
void FunctionList::DeleteSlot(long index)
{
    bool found = false;
    const int slot = FindByIndex(index, found);
    if (!found)
        return;
    // The following functions close the gap, whatever the slot, and the last
    // slot becomes free, so a full table loses exactly the removed function.
    for (int j = slot + 1; j < kSlotCount; ++j)
        m_table[static_cast<std::size_t>(j - 1)] = m_table[static_cast<std::size_t>(j)];
    m_table[kSlotCount - 1] = FunctionItem{};
}

// One counter runs through both types for names and symbols, while the indices run apart from two
// bases. A table holding dynamic, static, dynamic gets DDF0, UDF1 and DDF2, with the indices
// kDynamicIndexBase, kStaticIndexBase and kDynamicIndexBase + 1. Numbers can therefore change
// after an addition or a removal, so a stored index of a user function may go stale.
void FunctionList::RenumberUserFunctions()
{
    long k = 0;
    long nextDynamic = kDynamicIndexBase;
    long nextStatic = kStaticIndexBase;
    for (int s = 0; s < DefinedCount(); ++s) {
        FunctionItem& item = m_table[static_cast<std::size_t>(s)];
        if (item.itemtype == DynamicUdf) {
            item.index = nextDynamic++;
            item.name = QStringLiteral("Dynamic UDF") + QString::number(k);
            item.symbol = QStringLiteral("DDF") + QString::number(k);
            ++k;
        } else if (item.itemtype == StaticUdf) {
            item.index = nextStatic++;
            item.name = QStringLiteral("Static UDF") + QString::number(k);
            item.symbol = QStringLiteral("UDF") + QString::number(k);
            ++k;
        }
    }
}

void FunctionList::AddUDF(bool checked, long weight, long arity, const QString& parameters,
                          const QString& shortDefinition, const QString& body)
{
    AddUserFunction(StaticUdf, checked, weight, arity, parameters, shortDefinition, body);
}

void FunctionList::AddDDF(bool checked, long weight, long arity, const QString& parameters,
                          const QString& shortDefinition, const QString& body)
{
    AddUserFunction(DynamicUdf, checked, weight, arity, parameters, shortDefinition, body);
}

void FunctionList::AddUserFunction(long itemType, bool checked, long weight, long arity, const QString& parameters,
                                   const QString& shortDefinition, const QString& body)
{
    FunctionItem item;
    item.selected = checked;
    item.weight = weight;
    item.arity = arity;
    item.itemtype = itemType;
    item.editable = true;
    item.shortdef = shortDefinition;
    item.definition = body;
    item.paramlst = parameters;
    // Index, name and symbol are provisional: in an initialised list the RefillList below numbers
    // the user functions anew in table order.
    item.index = NextIndex(StaticUdf);
    const QString number = QString::number(item.index - kStaticIndexBase);
    item.name = (itemType == StaticUdf ? QStringLiteral("Static UDF") : QStringLiteral("Dynamic UDF")) + number;
    item.symbol = (itemType == StaticUdf ? QStringLiteral("UDF") : QStringLiteral("DDF")) + number;
    m_table[static_cast<std::size_t>(FirstFreeSlot())] = item;
    RefillList();
    RaiseChange();
}

// Sends each row through HandleCheck, so m_events can refuse it. The first refusal ends the loop
// and sets cancelled, which is not set to false here: the caller must do that beforehand. Rows
// unchecked before the refusal stay unchecked.
void FunctionList::UncheckAll(bool& cancelled)
{
    const int n = Count();
    for (int p = 0; p < n && p < Count(); ++p) {
        m_rows[static_cast<std::size_t>(p)].selected = false;
        HandleCheck(p);
        // HandleCheck checks a refused row again, which is how the refusal is seen. The count is
        // tested anew because HandleCheck may have refilled the list with fewer rows.
        if (p < Count() && m_rows[static_cast<std::size_t>(p)].selected) {
            cancelled = true;
            break;
        }
    }
    WriteBackRows();
    NotifyView();
}

// Rows --------------------------------------------------------------------------

void FunctionList::ClearRows()
{
    m_rows.clear();
    m_selectedRow = -1;
    NotifyView();
}

// Turns the position in the show box into its code; with no valid position it is ShowNone.
long FunctionList::GetShowChoice() const
{
    if (m_showPosition < 0 || m_showPosition >= static_cast<int>(m_show.size()))
        return ShowNone;
    return m_show[static_cast<std::size_t>(m_showPosition)].Code;
}

void FunctionList::RefillList()
{
    if (!m_initialized)
        return;
    const long choice = GetShowChoice();
    // Must come before the copying, so that the rows carry the final indices by which
    // WriteBackRows finds their table entries.
    RenumberUserFunctions();
    QStringList defaults;
    // The names are read once for the whole refill, so the database is not opened for each
    // function.
    if (choice >= ShowClassificationDefault && choice <= ShowDefault)
        defaults = LoadDefaultNames(choice);
    // Passes may call into m_events while the rows are half built; the lock keeps the view from
    // drawing that state, and the guard tells it when the list is complete.
    ++m_viewLock;
    shellbase::ScopeGuard unlock([] {},
                                 [this] {
                                     --m_viewLock;
                                     NotifyView();
                                 });
    m_rows.clear();
    m_selectedRow = -1;
    for (int s = 0; s < DefinedCount(); ++s) {
        const FunctionItem item = m_table[static_cast<std::size_t>(s)];
        if (Passes(choice, item, defaults))
            m_rows.push_back(item);
    }
}

// The model filters ask m_events for models, so a refill can be costly. "Not in Use" means checked
// but used by no model of the history.
bool FunctionList::Passes(long choice, const FunctionItem& item, const QStringList& defaults)
{
    switch (choice) {
    case ShowAll: return true;
    case ShowSelected: return item.selected;
    case ShowActiveModel: return IsUsedByCurrentModel(item.index);
    case ShowHistory: return IsUsedInHistory(item.index);
    case ShowNotInUse: return item.selected && !IsUsedInHistory(item.index);
    case ShowSearch: return MatchesSearch(item.name, m_searchText);
    case ShowEditable: return item.editable;
    default: break;
    }
    // ShowArity1 + 2, for instance, lets functions of arity 3 through.
    if (choice >= ShowArity1 && choice <= ShowArity4)
        return item.arity == choice - ShowArity1 + 1;
    if (choice >= ShowClassificationDefault && choice <= ShowDefault)
        return defaults.contains(item.name);
    return false;
}

// Both sides are put in capitals and the text is wrapped in stars, so "sin" also finds "Asin", and
// an empty text finds every name. A pattern that is not valid, such as "[z-a]", finds nothing.
bool FunctionList::MatchesSearch(const QString& name, const QString& search)
{
    const QRegularExpression pattern(SearchPattern(QStringLiteral("*") + search.toUpper() + QStringLiteral("*")),
                                     QRegularExpression::DotMatchesEverythingOption);
    return pattern.isValid() && pattern.match(name.toUpper()).hasMatch();
}

// Without an event receiver or a current model no function counts as used, and the filter shows no
// rows.
bool FunctionList::IsUsedByCurrentModel(long index)
{
    const auto model = m_events ? m_events->GetCurrentModel(*this) : nullptr;
    return model && model->UsesFunction(index);
}

bool FunctionList::IsUsedInHistory(long index)
{
    IModelHistory* history = m_events ? m_events->GetAllModels(*this) : nullptr;
    return history && HistoryUsesFunction(*history, index, false);
}

// Logistic regression and regression share one file. A missing file or another choice gives no
// names, and the list is then empty.
QStringList FunctionList::LoadDefaultNames(long choice) const
{
    const char* file = nullptr;
    switch (choice) {
    case ShowClassificationDefault: file = "CL_1_3.db"; break;
    case ShowLogisticDefault: file = "FF_1_3.db"; break;
    case ShowRegressionDefault: file = "FF_1_3.db"; break;
    case ShowTimeSeriesDefault: file = "TS_1_5.db"; break;
    case ShowDefault: file = "LS_1_3.db"; break;
    default: return {};
    }
    QStringList names;
    const QString path = QDir(TemplatesFolder).filePath(QLatin1String(file));
    if (!QFileInfo(path).isFile())
        return names;
    try {
        runfile::SqliteDb db(path.toStdString(), runfile::SqliteDb::Mode::ReadOnly);
        auto query = db.Prepare("SELECT name FROM FunctionSet");
        while (query.Step())
            names << QString::fromStdString(query.GetText(0));
    } catch (const std::exception&) {
        // Names read before the failure are dropped, so the filter does not show part of a default
        // set.
        names.clear();
    }
    return names;
}

// Matches rows to the table by index and puts an unknown one into a free slot. Entries hidden by
// the show choice are not in m_rows and keep their state.
void FunctionList::WriteBackRows()
{
    if (!m_initialized)
        return;
    for (const FunctionItem& row : m_rows) {
        bool found = false;
        int slot = FindByIndex(row.index, found);
        if (!found)
            slot = FirstFreeSlot();
        m_table[static_cast<std::size_t>(slot)] = row;
    }
    RenumberUserFunctions();
}

// Show choices, search, selector boxes -----------------------------------------

void FunctionList::SelectShow(int position)
{
    m_showPosition = position >= 0 && position < static_cast<int>(m_show.size()) ? position : -1;
    // Choosing "Search" just enables the search box; the old rows stay until Search runs.
    if (GetShowChoice() == ShowSearch) {
        m_searchEnabled = true;
        NotifyView();
        return;
    }
    m_searchEnabled = false;
    if (m_initialized)
        RefillList();
    NotifyView();
}

void FunctionList::Refresh()
{
    // HandleCheck is working on a row at this time, and a refill would replace the rows under it.
    if (m_checkInProgress)
        return;
    SelectShow(m_showPosition);
}

void FunctionList::Search()
{
    if (m_initialized)
        RefillList();
}

// Enter in an empty box does nothing, while Search itself runs with an empty text too.
void FunctionList::SearchEnter()
{
    if (!m_searchText.isEmpty())
        Search();
}

// An unreadable text counts as 0, and a fraction is cut: 3.9 gives 3.
long FunctionList::SelectorNumber(int box) const
{
    double value = 0;
    if (!ParseUserNumber(m_selectorText[static_cast<std::size_t>(box)], value))
        return 0;
    return static_cast<long>(value);
}

// With a maximum of 10, "12" becomes "10" and "-1" becomes "0"; a text within the range stays as
// typed. An unreadable text is left alone, so SetSelectorText replaces it before calling this.
void FunctionList::ClampSelector(int box)
{
    double value = 0;
    if (!ParseUserNumber(m_selectorText[static_cast<std::size_t>(box)], value))
        return;
    const long max = m_selectorMax[static_cast<std::size_t>(box)];
    if (value > max)
        m_selectorText[static_cast<std::size_t>(box)] = QString::number(max);
    else if (value < 0)
        m_selectorText[static_cast<std::size_t>(box)] = QStringLiteral("0");
}

// For values set by the program: unlike SetSelectorText it raises no SelectorValueChanged.
void FunctionList::SetSelectorValue(int box, long value)
{
    if (value == kMissingSelector)
        return;
    m_selectorText[static_cast<std::size_t>(box)] = QString::number(value);
    ClampSelector(box);
    NotifyView();
}

void FunctionList::SetSelectorText(int box, const QString& text)
{
    m_selectorText[static_cast<std::size_t>(box)] = text;
    // Before Init the text is stored unchecked and no event is raised.
    if (!m_initialized)
        return;
    double value = 0;
    if (!ParseUserNumber(text, value))
        m_selectorText[static_cast<std::size_t>(box)] = QStringLiteral("0");
    ClampSelector(box);
    if (m_events)
        m_events->SelectorValueChanged(*this);
    NotifyView();
}

void FunctionList::StepSelector(int box, int delta)
{
    const long value = SelectorNumber(box);
    const long stepped = std::clamp(value + delta, 0L, std::max(0L, m_selectorMax[static_cast<std::size_t>(box)]));
    // The second test also repairs the text when the number stays the same: stepping "abc" down
    // gives 0 again, but the box then reads "0". At a limit with a plain number nothing is raised.
    if (stepped != value || m_selectorText[static_cast<std::size_t>(box)] != QString::number(stepped))
        SetSelectorText(box, QString::number(stepped));
}

// Gestures ------------------------------------------------------------------------

double FunctionList::NextRandom()
{
    // The first call without a Random function seeds a generator from the clock and installs one,
    // so later calls end here. A function set beforehand replaces the generator and can make the
    // draws repeatable.
    if (Random)
        return Random();
    static std::mt19937 generator;
    generator.seed(static_cast<std::mt19937::result_type>(QDateTime::currentMSecsSinceEpoch()));
    Random = [] {
        static std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        float r = uniform(generator);
        // Rounding in float can yield exactly 1; turning that into 0 keeps the result below 1.
        return r >= 1.0f ? 0.0 : static_cast<double>(r);
    };
    return Random();
}

void FunctionList::RandomSelection()
{
    const long draws = SelectorFunctions();
    const long maxArity = SelectorMaxArity();
    const int n = DefinedCount();
    const auto draw = [&] {
        // With 3 functions this gives slots 0 to 3, slot 3 being the free one behind them. In a
        // full table the highest value would lie outside, and the clamp brings it back to the last
        // slot.
        const int slot = static_cast<int>(std::floor(NextRandom() * (n + 1)));
        return std::clamp(slot, 0, kSlotCount - 1);
    };
    for (long d = 0; d < draws; ++d) {
        // The message appears when a draw starts with the limit already reached; reaching it
        // through a draw ends the loop silently at the bottom.
        if (TotalWeight() >= m_weightLimit) {
            if (m_view)
                m_view->Inform(m_weightLimitMessage);
            break;
        }
        int slot = draw();
        for (int redraws = 0; redraws < kMaxRedraws; ++redraws) {
            const long arity = m_table[static_cast<std::size_t>(slot)].arity;
            if (arity != 0 && arity <= maxArity)
                break;
            slot = draw();
        }
        FunctionItem& item = m_table[static_cast<std::size_t>(slot)];
        // A draw of the free slot after the last function is never taken.
        if (item.name.isEmpty())
            continue;
        // Drawing a checked function again raises its weight without asking m_events: an unchecked
        // function drawn three times ends with weight 3.
        if (item.selected) {
            ++item.weight;
        } else {
            long cancel = 0;
            if (m_events)
                m_events->BeforeItemCheck(*this, item, cancel);
            // A refusal ends the whole selection, not just this draw; what was drawn before it
            // stays.
            if (cancel != 0)
                break;
            item.weight = 1;
            item.selected = true;
        }
        if (TotalWeight() >= m_weightLimit)
            break;
    }
    RefillList();
    RaiseChange();
}

// The choice of defaults lies with m_events, which changes the table through the list passed to
// it; the refill then brings the result into the rows.
void FunctionList::DefaultSelection()
{
    if (m_events)
        m_events->GetDefaults(*this);
    RefillList();
    RaiseChange();
}

// Compares names, and so limits ClearSelection and SelectAll to functions that pass the present
// show choice.
bool FunctionList::IsItemShown(const FunctionItem& item) const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const FunctionItem& row) { return row.name == item.name; });
}

// Hidden functions keep their check marks. The loop changes the table and refills at the end, so
// the rows IsItemShown looks at are not refilled by the loop itself. The first refusal stops it,
// and functions cleared before stay cleared.
void FunctionList::ClearSelection()
{
    for (int s = 0; s < DefinedCount(); ++s) {
        FunctionItem& item = m_table[static_cast<std::size_t>(s)];
        if (!IsItemShown(item) || !item.selected)
            continue;
        long cancel = 0;
        if (m_events)
            m_events->BeforeItemUncheck(*this, item.index, cancel);
        if (cancel != 0)
            break;
        item.selected = false;
        item.weight = 0;
    }
    RefillList();
    RaiseChange();
}

void FunctionList::SelectAll()
{
    for (int s = 0; s < DefinedCount(); ++s) {
        FunctionItem& item = m_table[static_cast<std::size_t>(s)];
        if (!IsItemShown(item) || item.selected)
            continue;
        long cancel = 0;
        if (m_events)
            m_events->BeforeItemCheck(*this, item, cancel);
        if (cancel != 0)
            break;
        item.selected = true;
        // A weight left from before is kept; 0 becomes 1 so that the function counts in
        // TotalWeight.
        if (item.weight == 0)
            item.weight = 1;
    }
    RefillList();
    RaiseChange();
}

// Works on the checked functions of the whole table, hidden ones included, though it needs at
// least one row. Only raising asks m_events first.
void FunctionList::ChangeWeights(bool add)
{
    if (!m_initialized || m_rows.empty())
        return;
    if (add) {
        long cancel = 0;
        if (m_events)
            m_events->BeforeAddWeight(*this, cancel);
        if (cancel != 0)
            return;
    }
    for (FunctionItem& item : m_table) {
        if (!item.selected || item.name.isEmpty())
            continue;
        if (!add) {
            // Lowering stops at 1, so it cannot uncheck a function.
            if (item.weight > 1)
                --item.weight;
            continue;
        }
        // Tested before each raise: with a total of 8, a limit of 10 and three checked functions,
        // the first two gain 1 and the third brings the message.
        if (TotalWeight() >= m_weightLimit) {
            if (m_view)
                m_view->Inform(m_weightLimitMessage);
            break;
        }
        ++item.weight;
    }
    RefillList();
    RaiseChange();
}

// The wish is written into the row first; HandleCheck then confirms it or takes it back.
void FunctionList::SetRowChecked(int row, bool checked)
{
    if (row < 0 || row >= Count())
        return;
    m_rows[static_cast<std::size_t>(row)].selected = checked;
    HandleCheck(row);
}

// Takes the row's check mark as the wished state, asks m_events, reverts the mark on a refusal and
// writes the rows back before raising the closing event. That event follows a refusal too, so its
// receiver must look at item.selected.
void FunctionList::HandleCheck(int row)
{
    m_checkInProgress = true;
    shellbase::ScopeGuard done([] {},
                               [this] {
                                   m_checkInProgress = false;
                                   NotifyView();
                               });
    // A copy, because a handler may change the rows and leave a reference dangling. For the same
    // reason the row number is tested again and the reference taken afresh after the event.
    FunctionItem item = m_rows[static_cast<std::size_t>(row)];
    long cancel = 0;
    if (item.selected) {
        // Set before the event, so the handler is handed the weight the function is about to have.
        if (item.weight == 0)
            item.weight = 1;
        if (m_events)
            m_events->BeforeItemCheck(*this, item, cancel);
        if (row >= Count())
            return;
        FunctionItem& shown = m_rows[static_cast<std::size_t>(row)];
        if (cancel != 0) {
            shown.selected = false;
        } else {
            shown.weight = item.weight;
            m_selectedRow = row;
        }
        item = shown;
        WriteBackRows();
        if (m_events)
            m_events->ItemChecked(*this, item);
        return;
    }
    if (m_events)
        m_events->BeforeItemUncheck(*this, item.index, cancel);
    if (row >= Count())
        return;
    FunctionItem& shown = m_rows[static_cast<std::size_t>(row)];
    if (cancel != 0) {
        // EditWeight reads this flag, since HandleCheck returns nothing.
        m_uncheckRefused = true;
        shown.selected = true;
    } else {
        shown.weight = 0;
    }
    item = shown;
    WriteBackRows();
    if (m_events)
        m_events->ItemUnchecked(*this, item);
    // An unchecked row no longer belongs in "Selected Only", so the list is rebuilt; a refused one
    // is still checked and stays.
    if (GetShowChoice() == ShowSelected && cancel == 0) {
        m_checkInProgress = false;
        RefillList();
    }
}

// Returns true only for an accepted change; an unreadable or negative text, an equal weight or a
// refusal gives false. A positive weight checks the row without the check events, while 0 unchecks
// it through HandleCheck, where it can be refused.
bool FunctionList::EditWeight(int row, const QString& text)
{
    if (row < 0 || row >= Count())
        return false;
    double value = 0;
    if (!ParseUserNumber(text, value))
        return false;
    const long weight = static_cast<long>(foundation::LocalizationLib::RoundHalfEven(value));
    if (weight < 0)
        return false;
    FunctionItem& shown = m_rows[static_cast<std::size_t>(row)];
    const long old = shown.weight;
    const bool wasChecked = shown.selected;
    if (old == weight)
        return false;
    if (weight > 0) {
        shown.selected = true;
    } else {
        shown.selected = false;
        m_uncheckRefused = false;
        HandleCheck(row);
        if (m_uncheckRefused) {
            m_uncheckRefused = false;
            WriteBackRows();
            NotifyView();
            return false;
        }
    }
    if (row >= Count())
        return false;
    m_rows[static_cast<std::size_t>(row)].weight = weight;
    WriteBackRows();
    if (m_rows[static_cast<std::size_t>(row)].selected) {
        // Only an increase can be refused: from 2 to 5 the handler gets 5 and an answer of 1
        // undoes the change; from 5 to 2 it gets 0 and the answer is ignored.
        long answer = 0;
        if (m_events)
            m_events->BeforeLabelEdit(*this, answer, weight > old ? weight : 0);
        if (weight > old && answer == 1 && row < Count()) {
            // The refused increase leaves the row as it was, check mark included.
            m_rows[static_cast<std::size_t>(row)].weight = old;
            m_rows[static_cast<std::size_t>(row)].selected = wasChecked;
            WriteBackRows();
            NotifyView();
            return false;
        }
    }
    if (m_events && row < Count())
        m_events->AfterLabelEdit(*this, m_rows[static_cast<std::size_t>(row)]);
    NotifyView();
    return true;
}

// Edit and remove follow the clicked row's editable mark. A click outside the rows clears the
// selection but leaves both as they were; Change is raised either way.
void FunctionList::ClickRow(int row)
{
    m_selectedRow = row >= 0 && row < Count() ? row : -1;
    if (m_selectedRow >= 0) {
        const bool editable = m_rows[static_cast<std::size_t>(m_selectedRow)].editable;
        m_editEnabled = editable;
        m_removeEnabled = editable;
    }
    NotifyView();
    RaiseChange();
}

// Outside the rows the earlier selection is kept, and the edit command then applies to that row.
void FunctionList::DoubleClickRow(int row)
{
    m_selectedRow = row >= 0 && row < Count() ? row : m_selectedRow;
    if (m_editEnabled)
        RunItemCommand(1);
}

// Command 0 adds, 1 edits and other values remove; the last two need a selected row. The handlers
// receive copies, so a cancelled command leaves the table and the rows as they were.
void FunctionList::RunItemCommand(int command)
{
    if (command == 0) {
        SetStatus(StatusAdding);
        FunctionItem item;
        long cancel = 0;
        if (m_events)
            m_events->AddItem(*this, item, cancel);
        if (cancel == 0) {
            // Chosen after the handler has run, because the handler may set the type on which the
            // index base depends.
            item.index = NextIndex(item.itemtype);
            m_table[static_cast<std::size_t>(FirstFreeSlot())] = item;
            RefillList();
            RaiseChange();
        }
        SetStatus(StatusIdle);
        return;
    }
    if (m_selectedRow < 0 || m_selectedRow >= Count())
        return;
    const int row = m_selectedRow;
    if (command == 1) {
        SetStatus(StatusEditing);
        FunctionItem item = m_rows[static_cast<std::size_t>(row)];
        long cancel = 0;
        if (m_events)
            m_events->EditItem(*this, item, cancel);
        if (cancel == 0 && row < Count()) {
            m_rows[static_cast<std::size_t>(row)] = item;
            WriteBackRows();
            RaiseChange();
        }
        SetStatus(StatusIdle);
        return;
    }
    const FunctionItem item = m_rows[static_cast<std::size_t>(row)];
    // Must be found out before the removal, when the function still has its slot.
    const bool last = IsLastFunction(item.index);
    long cancel = 0;
    if (m_events)
        m_events->BeforeItemRemoval(*this, item.index, last, cancel);
    if (cancel == 0) {
        DeleteSlot(item.index);
        RenumberUserFunctions();
        // The event hands over the copy taken before the removal; by now renumbering may have
        // given its index to another function.
        if (m_events)
            m_events->DeleteItem(*this, item);
        RefillList();
        RaiseChange();
    }
    // A list that is disabled, perhaps by a handler in the meantime, is not put back to idle.
    if (m_enabled)
        SetStatus(StatusIdle);
}

void FunctionList::RequestImport()
{
    if (CanImportFunctions && m_events)
        m_events->ImportFunctionSet(*this);
}

QString FunctionList::CopyText() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Weight\tName\tRepresentation\tArity\tDefinition") + crlf;
    // Only the shown rows are copied, in their order, with tabs between the columns so that a
    // spreadsheet takes them as cells.
    for (const FunctionItem& row : m_rows) {
        QString line = QString::number(row.weight) + QLatin1Char('\t') + row.name + QLatin1Char('\t') + row.symbol
                       + QLatin1Char('\t') + QString::number(row.arity) + QLatin1Char('\t') + row.shortdef
                       + QLatin1Char('\t');
        text += foundation::StringHelpers::TrimTrailing(line, QStringLiteral("\t")) + crlf;
    }
    return text;
}

void FunctionList::Copy() const { foundation::ClipBoardHelpers::SetClipboardText(CopyText()); }

// Enabling ------------------------------------------------------------------------

void FunctionList::Enable(bool value)
{
    m_enabled = value;
    m_rows.clear();
    // Comes before SetStatus, which for one status enables edit and remove only when there are
    // rows.
    RefillList();
    SetStatus(value ? StatusIdle : StatusDisabled);
    if (!value)
        m_selectedRow = -1;
    m_controlsEnabled = value;
    NotifyView();
}

void FunctionList::SetStatus(long status)
{
    m_status = status;
    // Three groups: the first locks the list and its commands, the second opens them, and the last
    // opens edit and remove only for a UDF list with rows. For other kinds the second group leaves
    // edit and remove as they were. An unknown status is stored but changes no flag.
    switch (status) {
    case 0:
    case 2:
    case 5:
        m_addEnabled = false;
        m_editEnabled = false;
        m_removeEnabled = false;
        m_listEnabled = false;
        break;
    case 1:
    case 3:
        m_addEnabled = true;
        if (m_kind == UdfList) {
            m_editEnabled = true;
            m_removeEnabled = true;
        }
        m_listEnabled = true;
        break;
    case 4:
        m_addEnabled = true;
        m_editEnabled = m_removeEnabled = !m_rows.empty() && m_kind == UdfList;
        m_listEnabled = true;
        break;
    default: break;
    }
    NotifyView();
}

// m_viewLock counts nested holds, so the view is told only when the outermost one is gone; the
// guards therefore lower it before calling this.
void FunctionList::NotifyView()
{
    if (m_viewLock == 0 && m_view)
        m_view->ViewChanged();
}

void FunctionList::RaiseChange()
{
    if (m_events)
        m_events->Change(*this);
}

} // namespace functions
