/*
 * Turns page templates into finished home pages by swapping placeholders for recent runs, sample
 * settings and file addresses. For the HTML start page, FillStartupPage gathers the blocks made by
 * RecentRunsHtml and SampleBlockHtml; a click on one of their links returns as an address, and
 * ClassifyLink undoes what MruHref encoded. For the markup screen, FillScreen merges ready
 * recent-runs markup with the output of SampleRunsMarkup and the image addresses. The methods keep
 * no state between calls apart from the two folder overrides and a few constant tables.
 */
#include "library/document/pages/HomeTemplates.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/IMRUList.h"
#include "interfaces/KeyedTextCollection.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/Utility.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

namespace document {
namespace {

using foundation::Utility;

// The values double as indexes into the placeholder table of FillStartupPage, so a new category
// needs an entry there at the same position.
constexpr long kCategories[] = {0, 1, 2, 3, 4};
// SampleRunsMarkup writes a "0" in front of each number, so the two-digit placeholder form holds
// for 1 to 9 only.
constexpr int kScreenSamples = 4;

// Returns a reference, so that the same static string is read by Folder and written by SetFolder;
// empty means that no override is set.
QString& FolderOverride()
{
    static QString folder;
    return folder;
}

// Works as FolderOverride does, for the samples folder.
QString& SamplesOverride()
{
    static QString folder;
    return folder;
}

// An empty folder stays empty. With a slash added it would become "/", the root, and an override
// could no longer be cleared by setting it to an empty string.
QString WithSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Safe as element text and inside single- or double-quoted attributes.
QString Html(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")); }

// The order matters: URL encoding leaves characters such as "&" and "'" in a path, and the HTML
// escaping that follows makes them fit for an attribute.
QString FileAddress(const QString& path) { return Html(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)); }

// Builds the full settings key: for rest "2.File" it is the prefix, the category's code, a dot and
// "2.File".
QString SampleKey(long category, const QString& rest)
{
    return QStringLiteral("Home.SampleRun.") + Utility::GetProblemCategoryCode(category) + QLatin1Char('.') + rest;
}

using Substitutions = std::vector<std::pair<QString, QString>>;

// Replaces every placeholder in one pass from left to right, so that text
// put in for one placeholder is never searched for another.
QString ReplaceAll(const QString& text, const Substitutions& substitutions)
{
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        // The first entry that matches wins, so where one placeholder begins with another the
        // longer one has to stand earlier in the list.
        const Substitutions::value_type* found = nullptr;
        // Empty placeholders are passed over because they would match everywhere and move the
        // position by 0, which would never end the loop.
        for (const auto& substitution : substitutions)
            if (!substitution.first.isEmpty() && QStringView(text).mid(at).startsWith(substitution.first)) {
                found = &substitution;
                break;
            }
        if (found) {
            out += found->second;
            // The position moves on in the source text, not in the output: with X standing for
            // "XX", "aXb" becomes "aXXb" and the scan goes on at "b".
            at += found->first.size();
        } else {
            out += text.at(at++);
        }
    }
    return out;
}

// The name a recent run is shown under: without its ".gep".
QString ShownName(const HomeTemplates::RecentRun& run)
{
    QString name = run.Name;
    // Removes one ending of four characters, matched by case: "a.gep" gives "a", "a.gep.gep" gives
    // "a.gep", and "a.GEP" stays.
    if (name.endsWith(QLatin1String(".gep")))
        name.chop(4);
    return name;
}

bool InsideFolder(const QString& path, const QString& folder)
{
    // The canonical path has symbolic links and ".." resolved and is empty for a file that does
    // not exist, so a missing file counts as outside.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    // The slash after the root keeps a neighbour with a longer name out: "/data/home2/a.htm" does
    // not start with "/data/home/".
    return !file.isEmpty() && !root.isEmpty() && file.startsWith(WithSlash(root));
}

} // namespace

QString HomeTemplates::Folder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return foundation::FileHelpers::GetAppPaths().FolderPath(QStringLiteral("home"));
}

// An empty folder clears the override, and Folder then asks the application paths again.
void HomeTemplates::SetFolder(const QString& folder) { FolderOverride() = WithSlash(folder); }

QString HomeTemplates::SamplesFolder()
{
    if (!SamplesOverride().isEmpty())
        return SamplesOverride();
    return foundation::FileHelpers::GetAppPaths().FolderPath(QStringLiteral("samples"));
}

void HomeTemplates::SetSamplesFolder(const QString& folder) { SamplesOverride() = WithSlash(folder); }

std::vector<HomeTemplates::RecentRun> HomeTemplates::ReadRecentRuns(IMRUList* list)
{
    std::vector<RecentRun> runs;
    if (!list)
        return runs;
    // The list is read through a position of its own, so it is reset before the first NextItem.
    list->Reset();
    QString name;
    QString path;
    QVariant extra;
    while (list->NextItem(name, path, extra)) {
        bool ok = false;
        // An entry whose extra value is no number is still listed, under NoProblemCategory.
        const long category = extra.toLongLong(&ok);
        runs.push_back({name, path, ok ? category : Utility::NoProblemCategory});
    }
    return runs;
}

QString HomeTemplates::MruHref(const QString& path)
{
    // The colon, spaces and "#" are encoded too: "C:/my runs/a.gep" becomes
    // "#MRU#C%3A/my%20runs/a.gep". The encoded bytes are plain ASCII, so reading them as Latin-1
    // loses nothing.
    return QStringLiteral("#MRU#") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

QString HomeTemplates::RecentRunsHtml(const std::vector<RecentRun>& runs)
{
    // Without runs the heading is left out as well, and the placeholder simply vanishes from the
    // page.
    if (runs.empty())
        return QString();
    QString html = QStringLiteral("<strong>Recent runs</strong><br>");
    for (const RecentRun& run : runs)
        html += QStringLiteral("<a href='") + Html(MruHref(run.Path)) + QStringLiteral("' title='") + Html(run.Path)
                + QStringLiteral("'>") + Html(run.Name) + QStringLiteral("</a><br>");
    return html;
}

QString HomeTemplates::SampleBlockHtml(long category, const QString& samplesFolder, const SettingLookup& setting)
{
    QString html = QStringLiteral("<h3>") + Html(setting(SampleKey(category, QStringLiteral("Title"))))
                   + QStringLiteral("</h3><h4>");
    bool ok = false;
    const long count = setting(SampleKey(category, QStringLiteral("Count"))).trimmed().toLong(&ok);
    // A failed conversion or a count of 0 or less gives no rounds. A sample without a file is
    // skipped and does not end the loop: with Count 3 and no "2.File", samples 1 and 3 are shown.
    for (long i = 1; ok && i <= count; ++i) {
        const QString number = QString::number(i);
        const QString file = setting(SampleKey(category, number + QStringLiteral(".File")));
        if (file.isEmpty())
            continue;
        QString name = setting(SampleKey(category, number + QStringLiteral(".Name")));
        if (name.isEmpty())
            name = file;
        html += QStringLiteral("<a href='") + Html(MruHref(WithSlash(samplesFolder) + file)) + QStringLiteral("'>")
                + Html(name) + QStringLiteral("</a><br>");
    }
    return html + QStringLiteral("</h4>");
}

QString HomeTemplates::FillStartupPage(QString page, const std::vector<RecentRun>& runs, const QString& homeFolder,
                                       const QString& samplesFolder, const SettingLookup& setting)
{
    const QString folder = WithSlash(homeFolder);
    // These replacements run one after another and each searches the whole page, including text
    // put in before. That works because inserted names and paths are escaped: their "<" is "&lt;"
    // and cannot form a placeholder.
    page.replace(QStringLiteral("<MRUS/>"), RecentRunsHtml(runs));
    page.replace(QStringLiteral("<MRVNLOGO/>"), FileAddress(folder + QStringLiteral("morvane.gif")));
    page.replace(QStringLiteral("<KESTRINLOGO/>"), FileAddress(folder + QStringLiteral("kestrin.gif")));
    page.replace(QStringLiteral("<PATH/>"), WithSlash(FileAddress(folder)));
    // The position is the category number, so the order of this table must not change.
    const char* const places[] = {"<SAMPLES.FF/>", "<SAMPLES.CL/>", "<SAMPLES.TS/>", "<SAMPLES.LS/>", "<SAMPLES.LR/>"};
    for (long category : kCategories)
        page.replace(QLatin1String(places[category]), SampleBlockHtml(category, samplesFolder, setting));
    return page;
}

HomeTemplates::Link HomeTemplates::ClassifyLink(const QUrl& address, const QString& baseFolder)
{
    // The markers and the path sit in the fragment, which is read fully
    // decoded: a path comes back exactly as MruHref encoded it.
    QString text = address.toString(QUrl::RemoveFragment);
    // The fragment was cut off above and is put back decoded, so "%20" in a link is a space again
    // by the time the markers are searched.
    if (address.hasFragment())
        text += QLatin1Char('#') + address.fragment(QUrl::FullyDecoded);
    struct Marker {
        const char* Text;
        LinkKind Kind;
    };
    static const Marker markers[] = {{"#New#", LinkKind::New},
                                     {"#Open#", LinkKind::Open},
                                     {"#Start#", LinkKind::Start},
                                     {"#MRU#", LinkKind::Mru},
                                     {"#WhatsNew#", LinkKind::WhatsNew}};
    // A marker is found at any position, so a link still works when the page's own address stands
    // in front of it. The table order decides when several markers occur.
    for (const Marker& marker : markers) {
        const int at = text.indexOf(QLatin1String(marker.Text));
        if (at < 0)
            continue;
        // Only an MRU link carries a path; the other markers are complete in themselves.
        if (marker.Kind != LinkKind::Mru)
            return {marker.Kind, QString()};
        // Everything after the marker is the path, exactly as MruHref wrote it.
        const QString path = text.mid(at + 5);
        // "#MRU#" is five characters long; with nothing after it there is no file to open.
        if (path.isEmpty())
            return {LinkKind::Refused, QString()};
        return {LinkKind::Mru, path};
    }
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return {LinkKind::Web, QString()};
    // Stays empty for any other scheme, which then ends in Refused. A relative address is resolved
    // against baseFolder first, so "../x.htm" is judged by where it really leads.
    QString local;
    if (address.isLocalFile())
        local = address.toLocalFile();
    else if (address.scheme().isEmpty() && !address.path().isEmpty())
        local = QDir(baseFolder).absoluteFilePath(address.path());
    // Only pages that ship in the home folder are shown in place.
    if (!local.isEmpty() && QFileInfo(local).isFile() && InsideFolder(local, baseFolder))
        return {LinkKind::LocalPage, QFileInfo(local).canonicalFilePath()};
    // Also reached by a local address that is a folder, does not exist or lies outside baseFolder.
    return {LinkKind::Refused, QString()};
}

QString HomeTemplates::MarkupString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The backslash needs its own case: without doubling, a name holding a backslash and an
        // "n" would read back as a line break.
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

const std::vector<HomeTemplates::ScreenImage>& HomeTemplates::ScreenImages()
{
    // The list is built once, on the first call, and later calls return the same object.
    static const std::vector<ScreenImage> images = [] {
        std::vector<ScreenImage> list;
        const char* const files[] = {"document_gear.png", "folder_gear.png",        "folders.png",
                                     "kestrin.gif",       "nav_up_right_green.png", "gear.png"};
        int number = 0;
        for (const char* file : files) {
            const QString name = QString::fromLatin1(file);
            // The number is the place in the table, starting at 1, so "document_gear.png" is 1 and
            // "gear.png" is 6. Reordering the files changes the addresses that FillScreen writes.
            list.push_back({++number, name, QStringLiteral("/HomeScreen;component/Images/") + name});
        }
        return list;
    }();
    return images;
}

QString HomeTemplates::ImageAddress(int number) { return QStringLiteral("image://home/") + QString::number(number); }

QString HomeTemplates::RecentRunsMarkup(const QString& itemTemplate, const std::vector<RecentRun>& runs)
{
    // Stays a null string when there are no runs, which FillScreen takes as no recent runs at all.
    QString markup;
    for (const RecentRun& run : runs)
        markup +=
            ReplaceAll(
                itemTemplate,
                {{QStringLiteral("<!--NAME-->"), MarkupString(ShownName(run))},
                 {QStringLiteral("<!--ALGORITHM-->"), MarkupString(Utility::GetProblemCategoryName(run.Category))},
                 {QStringLiteral("AlgoColor"), MarkupString(Utility::GetProblemCategoryColor(run.Category))},
                 {QStringLiteral("<!--PATH-->"), MarkupString(run.Path)}})
            + QLatin1Char('\n');
    return markup;
}

QVariantList HomeTemplates::RecentRunsData(const std::vector<RecentRun>& runs)
{
    QVariantList data;
    data.reserve(static_cast<qsizetype>(runs.size()));
    // The values go in unescaped because they travel as data, not as markup. The map's keys have
    // to match the modelData names used in RecentRunsRepeater.
    for (const RecentRun& run : runs)
        data.push_back(QVariantMap{{QStringLiteral("Name"), ShownName(run)},
                                   {QStringLiteral("Algorithm"), Utility::GetProblemCategoryName(run.Category)},
                                   {QStringLiteral("Color"), Utility::GetProblemCategoryColor(run.Category)},
                                   {QStringLiteral("Path"), run.Path}});
    return data;
}

std::optional<QString> HomeTemplates::RecentRunsRepeater(const QString& itemTemplate)
{
    // The placeholders and the data each stands for, matched in this order.
    static const std::pair<QLatin1String, QLatin1String> kBound[] = {
        {QLatin1String("<!--NAME-->"), QLatin1String("modelData.Name")},
        {QLatin1String("<!--ALGORITHM-->"), QLatin1String("modelData.Algorithm")},
        {QLatin1String("AlgoColor"), QLatin1String("modelData.Color")},
        {QLatin1String("<!--PATH-->"), QLatin1String("modelData.Path")},
    };
    // A literal's raw text (escapes as written) joined with the data in
    // place of its placeholders: ("text" + modelData.Name + "more").
    const auto joined = [](QStringView raw, QChar quote) {
        // The literal "Run <!--NAME-->!" becomes ("Run " + modelData.Name + "!"). The parentheses
        // keep the sum together whatever follows the literal in the template.
        QString out = QStringLiteral("(") + quote;
        qsizetype at = 0;
        while (at < raw.size()) {
            const auto* found = std::find_if(std::begin(kBound), std::end(kBound),
                                             [&](const auto& bound) { return raw.mid(at).startsWith(bound.first); });
            if (found == std::end(kBound)) {
                out += raw.at(at++);
                continue;
            }
            // Closes the literal, adds the data and opens a new literal with the same quote, so
            // the escapes in the remaining text keep their meaning.
            out += quote + QStringLiteral(" + ") + found->second + QStringLiteral(" + ") + quote;
            at += found->first.size();
        }
        return out + quote + QLatin1Char(')');
    };
    const auto bound = [](QStringView raw) {
        return std::any_of(std::begin(kBound), std::end(kBound), [&](const auto& b) { return raw.contains(b.first); });
    };
    QString delegate;
    delegate.reserve(itemTemplate.size() + 256);
    // An element is counted at a "{" met at depth 0: "Item { Text { } }" counts one, two such
    // blocks side by side count two.
    int depth = 0;
    int elements = 0;
    const qsizetype n = itemTemplate.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = itemTemplate.at(i);
        const QChar next = i + 1 < n ? itemTemplate.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && (next == QLatin1Char('/') || next == QLatin1Char('*'))) {
            // A comment, kept as written.
            const bool line = next == QLatin1Char('/');
            qsizetype end = itemTemplate.indexOf(line ? QStringLiteral("\n") : QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + (line ? 0 : 2);
            delegate += QStringView(itemTemplate).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`')) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal. That step can pass the end of the text, hence the limit afterwards.
            qsizetype end = i + 1;
            while (end < n && itemTemplate.at(end) != c)
                end += itemTemplate.at(end) == QLatin1Char('\\') ? 2 : 1;
            end = std::min(end, n);
            const QStringView raw = QStringView(itemTemplate).mid(i + 1, end - i - 1);
            if (bound(raw))
                delegate += joined(raw, c);
            else
                delegate += QStringView(itemTemplate).mid(i, std::min(end + 1, n) - i);
            i = end + 1;
            continue;
        }
        // The depth goes up at each "{", but only one met at depth 0 adds an element. A surplus
        // "}" is ignored, so the depth never drops below 0.
        if (c == QLatin1Char('{') && depth++ == 0)
            ++elements;
        else if (c == QLatin1Char('}') && depth > 0)
            --depth;
        delegate += c;
        ++i;
    }
    // A line break is not a null string, so FillScreen still replaces the place of the recent
    // runs.
    if (elements == 0)
        return QStringLiteral("\n");
    if (elements > 1)
        return std::nullopt;
    return QStringLiteral("Repeater {\n    model: home.RecentRuns\n    delegate: ") + delegate.trimmed()
           + QStringLiteral("\n}\n");
}

QString HomeTemplates::SampleRunsMarkup(const QString& sampleTemplate, long category, const QString& samplesFolder,
                                        const SettingLookup& setting)
{
    Substitutions substitutions;
    for (int i = 1; i <= kScreenSamples; ++i) {
        const QString number = QString::number(i);
        const QString two = QStringLiteral("0") + number;
        substitutions.emplace_back(QStringLiteral("TEXT") + two,
                                   MarkupString(setting(SampleKey(category, number + QStringLiteral(".Name")))));
        const QString file = setting(SampleKey(category, number + QStringLiteral(".File")));
        // Without a file the tag is empty instead of holding the bare samples folder, which would
        // look like a path.
        substitutions.emplace_back(QStringLiteral("TAG") + two,
                                   file.isEmpty() ? QString() : MarkupString(WithSlash(samplesFolder) + file));
    }
    return ReplaceAll(sampleTemplate, substitutions);
}

QString HomeTemplates::FillScreen(const QString& page, const QString& recentMarkup, const QString& sampleTemplate,
                                  const QString& samplesFolder, const SettingLookup& setting)
{
    Substitutions substitutions;
    // Null and empty differ here: null leaves the placeholder in the page, an empty string removes
    // it.
    if (!recentMarkup.isNull())
        substitutions.emplace_back(QStringLiteral("<!--<RecentRuns/>-->"), recentMarkup);
    for (const ScreenImage& image : ScreenImages())
        substitutions.emplace_back(image.Reference, ImageAddress(image.Number));
    struct Place {
        const char* Text;
        long Category;
    };
    // The category is written beside each place because this table is not in numeric order.
    static const Place places[] = {{"<!--<SampleRuns.FF/>-->", 0},
                                   {"<!--<SampleRuns.CL/>-->", 1},
                                   {"<!--<SampleRuns.LR/>-->", 4},
                                   {"<!--<SampleRuns.LS/>-->", 3},
                                   {"<!--<SampleRuns.TS/>-->", 2}};
    for (const Place& place : places)
        substitutions.emplace_back(QLatin1String(place.Text),
                                   sampleTemplate.isEmpty()
                                       ? QString()
                                       : SampleRunsMarkup(sampleTemplate, place.Category, samplesFolder, setting));
    // Since inserted text is not searched, image references inside recentMarkup or sampleTemplate
    // stay as they are.
    return ReplaceAll(page, substitutions);
}

} // namespace document
