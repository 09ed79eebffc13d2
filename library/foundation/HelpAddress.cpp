#include "library/foundation/HelpAddress.h"

#include "interfaces/IConfiguration.h"
#include "library/foundation/LibraryServices.h"
#include "library/foundation/Logger.h"

#include <QDesktopServices>
#include <QStringList>

#include <utility>

namespace foundation::HelpAddress {

namespace {

bool DesktopOpen(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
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

} // namespace

QUrl Build(const QString& baseAddress, const QString& context)
{
    const QString base = baseAddress.trimmed();
    const QUrl baseUrl(base, QUrl::StrictMode);
    if (base.isEmpty() || !baseUrl.isValid() || baseUrl.host().isEmpty())
        return {};
    const QString scheme = baseUrl.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    // The context goes right behind the configured address, as configured
    // (which normally ends in "?" or "&").
    QUrl url(base + EncodeContext(context), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

void SetOpener(Opener opener)
{
    CurrentOpener() = opener ? std::move(opener) : Opener(DesktopOpen);
}

void ResetOpener()
{
    CurrentOpener() = DesktopOpen;
}

void SetBaseSource(BaseSource source)
{
    CurrentSource() = std::move(source);
}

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
        Logger::Log(QStringLiteral("HelpAddress"),
                    QStringLiteral("No web help address is configured (App.Help); help was not opened."));
        return false;
    }
    return CurrentOpener()(url);
}

} // namespace foundation::HelpAddress
