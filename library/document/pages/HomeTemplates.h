#pragma once
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

class IMRUList;
class KeyedTextCollection;

namespace document {

// Filling the home page templates: the HTML start page shown by ctlHome and
// the markup screen shown by HomePage. Pure text work, no widgets: every
// inserted text (run names, paths, configured sample names) is escaped for
// the place it goes to, so a file name can never add markup or code.
class HomeTemplates final {
public:
    HomeTemplates() = delete;

    // One entry of the recent-runs list.
    struct RecentRun {
        QString Name;
        QString Path;
        long Category;
    };

    // What a link of the HTML page asks for.
    enum class LinkKind {
        New,       // "#New#": a new run
        Open,      // "#Open#": the open dialog
        Start,     // "#Start#": back to the start page
        Mru,       // "#MRU#" + path: open that run file
        WhatsNew,  // "#WhatsNew#": the page of news shipped with the program
        Web,       // an http(s) address, for the desktop's browser
        LocalPage, // a page shipped in the home folder, shown in place
        Refused,   // anything else: nowhere
    };
    struct Link {
        LinkKind Kind;
        QString Path; // the run file (Mru) or the local page (LocalPage)
    };

    // Reads a sample-run setting by its full key; empty when the key is not
    // configured (a missing sample key is tolerated, never raised).
    using SettingLookup = std::function<QString(const QString& key)>;

    // The folder of the home page files (templates, images, news page):
    // "home/" in the program's data folder, unless a test chose another.
    static QString Folder();
    static void SetFolder(const QString& folder);
    // The folder of the sample runs ("samples/" beside the program).
    static QString SamplesFolder();
    static void SetSamplesFolder(const QString& folder);

    // The entries of the list in display order; none when there is no list.
    static std::vector<RecentRun> ReadRecentRuns(IMRUList* list);

    // --- the HTML start page ---------------------------------------------
    // The link target that opens a run file: "#MRU#" and the path with every
    // character outside letters, digits, "-._~/" percent-encoded, so that
    // the path comes back exactly from ClassifyLink.
    static QString MruHref(const QString& path);
    // "<strong>Recent runs</strong><br>" and one link per run; empty for no
    // runs.
    static QString RecentRunsHtml(const std::vector<RecentRun>& runs);
    // "<h3>Title</h3><h4>" + one link per configured sample + "</h4>" for the
    // category; a Count that is missing or not a number reads as 0, a sample
    // without a file is left out, one without a name shows its file name.
    static QString SampleBlockHtml(long category, const QString& samplesFolder, const SettingLookup& setting);
    // The template with every placeholder replaced: "<MRUS/>",
    // "<MRVNLOGO/>", "<KESTRINLOGO/>", "<PATH/>" (the home folder as a file
    // address ending in "/"), "<SAMPLES.FF/>" ... "<SAMPLES.LR/>".
    static QString FillStartupPage(QString page, const std::vector<RecentRun>& runs, const QString& homeFolder,
                                   const QString& samplesFolder, const SettingLookup& setting);
    // What a clicked address asks for. baseFolder is where relative
    // addresses of shipped pages are looked up (the home folder).
    static Link ClassifyLink(const QUrl& address, const QString& baseFolder);

    // --- the markup screen -----------------------------------------------
    // The text as the inside of a double-quoted markup string: backslash,
    // quotes, line breaks and other control characters escaped.
    static QString MarkupString(const QString& text);
    // The six images of the screen: the reference used in the templates and
    // the file of the home folder registered under the number (1 to 6).
    struct ScreenImage {
        int Number;
        QString File;
        QString Reference;
    };
    static const std::vector<ScreenImage>& ScreenImages();
    // The address under which the markup finds registered image n.
    static QString ImageAddress(int number);
    // One copy of the item template per recent run, each followed by a line
    // break: "<!--NAME-->" (the name without a trailing ".gep", case
    // sensitive), "<!--ALGORITHM-->", "AlgoColor", "<!--PATH-->".
    static QString RecentRunsMarkup(const QString& itemTemplate, const std::vector<RecentRun>& runs);
    // The recent runs as the screen's data, in display order: for each a map
    // of "Name" (without a trailing ".gep", case sensitive), "Algorithm"
    // (the problem category's name), "Color" (its colour) and "Path".
    static QVariantList RecentRunsData(const std::vector<RecentRun>& runs);
    // The place of the recent runs made once for any list: a Repeater over
    // the screen's "RecentRuns" whose delegate is the item template with each
    // string literal that holds "<!--NAME-->", "<!--ALGORITHM-->",
    // "AlgoColor" or "<!--PATH-->" turned into the same text joined from the
    // run's data. A line break when the template holds no element; nothing
    // when it holds more than one, which a delegate cannot be (the runs are
    // then put in as markup, RecentRunsMarkup).
    static std::optional<QString> RecentRunsRepeater(const QString& itemTemplate);
    // The sample-runs template of a category: "TEXT01".."TEXT04" the names
    // "1.Name".."4.Name", "TAG01".."TAG04" the samples folder followed by
    // "1.File".."4.File". A missing file leaves its tag empty.
    static QString SampleRunsMarkup(const QString& sampleTemplate, long category, const QString& samplesFolder,
                                    const SettingLookup& setting);
    // The page template (the one with recent runs when recentMarkup is not
    // null) with "<!--<RecentRuns/>-->", the image references and the
    // "<!--<SampleRuns.XX/>-->" places replaced. Placeholders are replaced
    // in one pass: text put in is never searched again.
    static QString FillScreen(const QString& page, const QString& recentMarkup, const QString& sampleTemplate,
                              const QString& samplesFolder, const SettingLookup& setting);
};

} // namespace document
