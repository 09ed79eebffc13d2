#pragma once
#include <QString>

namespace document {

// Finds elements of an HTML page by their id and changes them in the text:
// the report page's sections are shown, hidden or refilled this way before
// the page reaches the browser. Works on well-formed templates whose
// elements carry id='x' or id="x".
class HtmlElements final {
public:
    explicit HtmlElements(QString html) : m_html(std::move(html)) {}

    const QString& Html() const { return m_html; }
    bool Contains(const QString& id) const;
    // Removes the element with its content; false when there is none.
    bool Hide(const QString& id);
    // Elements of the template are shown unless hidden; kept for symmetry.
    bool Show(const QString& id) const { return Contains(id); }
    // Replaces the element's content with escaped text or with HTML.
    bool SetInnerText(const QString& id, const QString& text);
    bool SetInnerHtml(const QString& id, const QString& html);

private:
    struct Span {
        int Start = -1; // '<' of the start tag
        int ContentStart = -1;
        int ContentEnd = -1; // '<' of the end tag
        int End = -1;        // after the end tag
    };
    Span Find(const QString& id) const;

    QString m_html;
};

} // namespace document
