/*
 * Opens addresses and files on the desktop, and writes and prints the content of a text browser.
 * The functions keep no state between calls.
 */
#include "library/document/pages/WebBrowserHelper.h"

#include "interfaces/MrvnError.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

namespace document {

void WebBrowserHelper::ShellOpen(const QString& path)
{
    const QUrl url(path);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
    else if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void WebBrowserHelper::WriteHtml(const QString& html, QTextBrowser* browser)
{
    if (!browser)
        return;
    browser->setHtml(html);
    // setHtml takes the document title from the page's title element, so it is cleared after the
    // write.
    browser->document()->setMetaInformation(QTextDocument::DocumentTitle, QString());
    // Pending events run before this returns, so handlers of the caller's own object may be called
    // in the middle of its work.
    QCoreApplication::processEvents();
}

void WebBrowserHelper::PrintBrowser(QTextBrowser* browser, const QString& header, const QString& footer,
                                    QPrinter* printer)
{
    if (!browser)
        throw MrvnError(91, "WebBrowserHelper::PrintBrowser", "Object variable not set");
    QPrinter fallback;
    QPrinter* target = printer ? printer : &fallback;
    // clone returns a document without a parent, so the pointer must own it.
    std::unique_ptr<QTextDocument> copy(browser->document()->clone());
    QTextDocument text;
    text.setHtml(QStringLiteral("<p>") + header.toHtmlEscaped() + QStringLiteral("</p>") + copy->toHtml()
                 + QStringLiteral("<p>") + footer.toHtmlEscaped() + QStringLiteral("</p>"));
    text.print(target);
}

} // namespace document
