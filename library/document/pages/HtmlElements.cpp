/*
 * Changes a page by searching its text rather than parsing it into a tree. Each edit calls Find
 * afresh, because an edit shifts the positions behind it, and returns false with the page
 * untouched when the element is not found.
 */
#include "library/document/pages/HtmlElements.h"

#include <QRegularExpression>

namespace document {

HtmlElements::Span HtmlElements::Find(const QString& id) const
{
    Span span;
    // The back reference demands the same quote at both ends, and the id is escaped so that a dot
    // in it matches only a dot.
    const QRegularExpression attribute(QStringLiteral("\\bid\\s*=\\s*(['\"])") + QRegularExpression::escape(id)
                                           + QStringLiteral("\\1"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = attribute.match(m_html);
    if (!match.hasMatch())
        return span;
    // The id sits inside the start tag, so the nearest "<" before it opens the element.
    const int start = m_html.lastIndexOf(QLatin1Char('<'), match.capturedStart());
    if (start < 0)
        return span;
    const QRegularExpression nameExpression(QStringLiteral("^<([A-Za-z0-9]+)"));
    const QString tagName = nameExpression.match(m_html.mid(start, 20)).captured(1).toLower();
    const int startEnd = m_html.indexOf(QLatin1Char('>'), match.capturedEnd());
    if (tagName.isEmpty() || startEnd < 0)
        return span;
    span.Start = start;
    span.ContentStart = startEnd + 1;
    // A self-closing tag has no content, so all later positions fall together behind it.
    if (m_html.at(startEnd - 1) == QLatin1Char('/')) {
        span.ContentEnd = span.ContentStart;
        span.End = span.ContentStart;
        return span;
    }
    const QRegularExpression tags(QStringLiteral("<(/?)") + tagName + QStringLiteral("\\b[^>]*>"),
                                  QRegularExpression::CaseInsensitiveOption);
    int depth = 1;
    auto it = tags.globalMatch(m_html, span.ContentStart);
    while (it.hasNext()) {
        const QRegularExpressionMatch tag = it.next();
        // Only tags of the same name count: for a div holding a div, the first "</div>" brings the
        // depth from 2 to 1 and the second ends the element.
        depth += tag.captured(1).isEmpty() ? 1 : -1;
        if (depth == 0) {
            span.ContentEnd = tag.capturedStart();
            span.End = tag.capturedEnd();
            return span;
        }
    }
    // Without a matching end tag the element counts as not found.
    return Span();
}

bool HtmlElements::Contains(const QString& id) const { return Find(id).Start >= 0; }

bool HtmlElements::Hide(const QString& id)
{
    const Span span = Find(id);
    if (span.Start < 0)
        return false;
    m_html.remove(span.Start, span.End - span.Start);
    return true;
}

bool HtmlElements::SetInnerText(const QString& id, const QString& text)
{
    return SetInnerHtml(id, text.toHtmlEscaped());
}

bool HtmlElements::SetInnerHtml(const QString& id, const QString& html)
{
    const Span span = Find(id);
    if (span.Start < 0)
        return false;
    m_html.replace(span.ContentStart, span.ContentEnd - span.ContentStart, html);
    return true;
}

} // namespace document
