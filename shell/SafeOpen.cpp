/*
 * Turns a target text into a URL and passes it to the desktop's opener. IsOpenable and Open share
 * the one conversion, so both accept the same kinds of target.
 */
#include "shell/SafeOpen.h"

#include "platform/shellbase/DesktopOpener.h"

#include <QFileInfo>
#include <QUrl>

namespace shell::SafeOpen {
namespace {

QUrl ToUrl(const QString& target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    // Plain paths land here as well as file URLs. A relative path such as "help.pdf" counts from
    // the working directory; folders and missing files end as the invalid URL that means refused.
    const QFileInfo file(url.isLocalFile() ? url.toLocalFile() : trimmed);
    if (file.exists() && file.isFile())
        return QUrl::fromLocalFile(file.absoluteFilePath());
    return QUrl();
}

} // namespace

bool IsOpenable(const QString& target) { return ToUrl(target).isValid(); }

bool Open(const QString& target, const std::function<void(const QString& reason)>& failed)
{
    const QUrl url = ToUrl(target);
    if (!url.isValid()) {
        if (failed)
            failed(QStringLiteral("there is no such page or file"));
        return false;
    }
    return shellbase::DesktopOpener::Open(url, failed);
}

} // namespace shell::SafeOpen
