#pragma once
#include <QString>

class QPrinter;
class QTextBrowser;

namespace document {

// Small browser and desktop operations of the report and the run tree pane.
class WebBrowserHelper final {
public:
    WebBrowserHelper() = delete;

    // Hands a web address or a file to the desktop's handler; nothing is
    // reported. Only web addresses and existing local files are opened.
    static void ShellOpen(const QString& path);
    // Makes the browser show the HTML text; never fails.
    static void WriteHtml(const QString& html, QTextBrowser* browser);
    // Prints the browser's document on the printer (the default printer when
    // none is given), with the header and footer at the page edges.
    static void PrintBrowser(QTextBrowser* browser, const QString& header, const QString& footer,
                             QPrinter* printer = nullptr);
};

} // namespace document
