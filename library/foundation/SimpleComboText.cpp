/*
 * Turns a list of combo-box entries into item elements and back, escaping on writing and parsing
 * on reading, with a pattern match as the second way in when the parser rejects the text.
 */
#include "library/foundation/SimpleComboText.h"

#include <QRegularExpression>
#include <pugixml.hpp>

namespace foundation::SimpleComboText {

QString Write(const QStringList& entries)
{
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i)
        text += QStringLiteral("<item id='%1'>").arg(i + 1) + entries.at(i).toHtmlEscaped() + QStringLiteral("</item>");
    return text;
}

QStringList Read(const QString& text)
{
    QStringList entries;
    if (text.isEmpty())
        return entries;
    // The items have no common parent, so a root element is put around them to make one document.
    const QByteArray xml = (QStringLiteral("<r>") + text + QStringLiteral("</r>")).toUtf8();
    pugi::xml_document doc;
    if (doc.load_buffer(xml.constData(), std::size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8)) {
        for (pugi::xml_node child : doc.child("r").children()) {
            if (child.type() == pugi::node_element)
                entries << QString::fromUtf8(child.text().get());
        }
        return entries;
    }
    // The shortest match ends each item at its nearest closing tag, and an entry may span lines.
    static const QRegularExpression item(QStringLiteral("<item[^>]*>(.*?)</item>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    for (auto it = item.globalMatch(text); it.hasNext();)
        entries << it.next().captured(1);
    return entries;
}

} // namespace foundation::SimpleComboText
