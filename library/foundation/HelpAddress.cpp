#include "library/foundation/HelpAddress.h"

#include "interfaces/IAppPaths.h"
#include "interfaces/IConfiguration.h"
#include "platform/shellbase/DesktopOpener.h"
#include "library/foundation/FileHelpers.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace foundation::HelpAddress {

namespace {

// The help page in the desktop's browser; when there is none, the user is
// told which page to open.
bool DesktopOpen(const QUrl& url)
{
    const QString page = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // A failure is the user's to hear of here, so the caller does not
    // report the help as missing as well.
    shellbase::DesktopOpener::Open(url, [page](const QString& reason) {
        Logger::Log(QStringLiteral("HelpAddress"), QStringLiteral("Help not opened: ") + reason);
        try {
            UserPromptLib::PromptInfo(shellbase::DesktopOpener::FailureMessage(
                QStringLiteral("The help page ") + page, reason,
                QStringLiteral("No web browser seems to be set up on this computer. Open the page in a browser "
                               "of your choice.")));
        } catch (const std::exception&) {
            // Without a hub the line in the log is all that can be done.
        }
    });
    return true;
}

Opener& CurrentOpener()
{
    static Opener opener = DesktopOpen;
    return opener;
}

BaseSource& CurrentSource()
{
    static BaseSource source;
    return source;
}

QString EncodeContext(const QString& context)
{
    QStringList pairs;
    for (const QString& pair : context.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? pair : pair.left(eq);
        QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(key));
        if (eq >= 0)
            encoded += QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(pair.mid(eq + 1)));
        pairs << encoded;
    }
    return pairs.join(QLatin1Char('&'));
}

QString& LocalRoot()
{
    static QString root;
    return root;
}

bool IsPage(const QFileInfo& file)
{
    const QString suffix = file.suffix().toLower();
    return file.isFile() && (suffix == QLatin1String("html") || suffix == QLatin1String("htm"));
}

// The page a location opens: its own name, but for the dialogs whose help
// context names a location that differs from their page's name.
QString PageOfLocation(const QString& location)
{
    static const struct {
        const char* location;
        const char* page;
    } kPages[] = {
        {"deploymdexcel", "Deploy"},
        {"deployensmexcel", "DeployEnsemble"},
    };
    for (const auto& p : kPages)
        if (location == QLatin1String(p.location))
            return QString::fromLatin1(p.page);
    return location;
}

// The page of the shipped help for a context, or an invalid URL.
QUrl LocalPage(const QString& base, const QString& context)
{
    QString path = base.left(base.indexOf(QLatin1Char('?')));
    if (path.isEmpty())
        return {};
    if (QDir::isRelativePath(path)) {
        const QString root = LocalRoot().isEmpty() ? FileHelpers::GetAppPaths().AppPath() : LocalRoot();
        path = QDir(root).filePath(path);
    }
    QFileInfo start(path);
    if (start.isDir())
        start = QFileInfo(QDir(path).filePath(QStringLiteral("index.html")));
    if (!IsPage(start))
        return {};
    // A location names a page only by letters, digits, "-" and "_": it can
    // never reach outside the help folder.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    for (const QString& pair : context.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        if (!pair.startsWith(QLatin1String("location=")))
            continue;
        const QString location = pair.mid(9);
        if (!plainName.match(location).hasMatch())
            break;
        const QFileInfo page(start.dir().filePath(PageOfLocation(location) + QStringLiteral(".html")));
        if (IsPage(page))
            return QUrl::fromLocalFile(page.absoluteFilePath());
        break;
    }
    return QUrl::fromLocalFile(start.absoluteFilePath());
}

} // namespace

void SetLocalRoot(const QString& folder) { LocalRoot() = folder; }

QUrl Build(const QString& baseAddress, const QString& context)
{
    const QString base = baseAddress.trimmed();
    if (base.isEmpty())
        return {};
    const QUrl baseUrl(base, QUrl::StrictMode);
    const QString scheme = baseUrl.scheme().toLower();
    // A plain path is the shipped help; any scheme but the web's is refused.
    if (scheme.isEmpty())
        return LocalPage(base, context);
    if (!baseUrl.isValid() || baseUrl.host().isEmpty())
        return {};
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    // The context goes right behind the configured address, as configured
    // (which normally ends in "?" or "&").
    QUrl url(base + EncodeContext(context), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void SetOpener(Opener opener) { CurrentOpener() = opener ? std::move(opener) : Opener(DesktopOpen); }

void ResetOpener() { CurrentOpener() = DesktopOpen; }

void SetBaseSource(BaseSource source) { CurrentSource() = std::move(source); }

QString ConfiguredBase()
{
    if (CurrentSource())
        return CurrentSource()();
    const IConfiguration* configuration = LibraryServices::Configuration();
    if (!configuration)
        return {};
    return configuration->AppSettings().Value(QStringLiteral("App.Help"));
}

bool Open(const QString& context)
{
    const QUrl url = Build(ConfiguredBase(), context);
    if (!url.isValid()) {
        Logger::Log(QStringLiteral("HelpAddress"), QStringLiteral("No help address or help page was found (App.Help: ")
                                                       + ConfiguredBase() + QStringLiteral("); help was not opened."));
        return false;
    }
    return CurrentOpener()(url);
}

} // namespace foundation::HelpAddress
