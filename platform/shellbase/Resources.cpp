/*
 * Loads one language's texts from an XML file into a key table and hands them out, as they stand
 * or with arguments filled in. Init has to succeed before Text or Format can find a key, since a
 * lookup that finds nothing throws. Format is a lookup through Text followed by Fill, which is
 * static and needs no table.
 */
#include "platform/shellbase/Resources.h"

#include "interfaces/MrvnError.h"
#include "platform/shellbase/AppPaths.h"
#include "platform/automation/NumberText.h"

#include <QFile>
#include <pugixml.hpp>

namespace shellbase {

namespace {

QString ArgumentText(const QVariant& value)
{
    // Numbers are shown to the user: the user's locale, no grouping noise.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return automation::NumberText::FormatUser(value.toDouble());
    // A variant with no text form gives an empty string here, so its placeholder vanishes from the
    // result.
    default: return value.toString();
    }
}

} // namespace

Resources::Resources() : m_folder(AppPaths::Instance().FolderPath(QStringLiteral("config"))) {}

Resources::Resources(QString folder) : m_folder(AppPaths::WithSeparator(std::move(folder))) {}

void Resources::Init(const QString& language)
{
    const QString path = m_folder + language + QStringLiteral(".resources.xml");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MrvnError(53, "Resources", "Resource file not found: " + path.toStdString());
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!parsed)
        throw MrvnError(31, "Resources", "Invalid resource file " + path.toStdString() + ": " + parsed.description());

    // Collected in a local table and moved over only after the parse succeeded, so an Init that
    // throws leaves the earlier language in use.
    QHash<QString, QString> texts;
    // A key given twice keeps its last text, as insert replaces the value.
    for (pugi::xml_node text : document.document_element().children("text"))
        texts.insert(QString::fromUtf8(text.attribute("key").value()), QString::fromUtf8(text.text().get()));
    m_texts = std::move(texts);
    m_language = language;
}

QString Resources::Text(const QString& key) const
{
    const auto it = m_texts.constFind(key);
    if (it == m_texts.constEnd())
        throw MrvnError(5, "Resources", "Unknown resource key: " + key.toStdString());
    return *it;
}

QString Resources::Format(const QString& key, const QVariantList& arguments) const
{
    return Fill(Text(key), arguments);
}

QString Resources::Fill(const QString& text, const QVariantList& arguments)
{
    // One pass from left to right, so an argument that itself holds "{1}"
    // is not filled again.
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{') || c == QLatin1Char('%')) {
            int j = i + 1;
            while (j < text.size() && text[j].isDigit())
                ++j;
            // A "{" form needs its closing "}", while a "%" form ends where its digits end.
            const bool closed = c == QLatin1Char('%') || (j < text.size() && text[j] == QLatin1Char('}'));
            // At least one digit is required, so "{}" and the sign in "100% done" are copied as
            // plain text.
            if (j > i + 1 && closed) {
                const int number = text.mid(i + 1, j - i - 1).toInt();
                // "{0}" and "%1" both mean arguments[0]; "%0" gives -1 and stays in the text.
                const int index = c == QLatin1Char('{') ? number : number - 1;
                if (index >= 0 && index < arguments.size()) {
                    result += ArgumentText(arguments[index]);
                    // Stops on the placeholder's last character because the loop adds one: in
                    // "{0}x" i goes to 2, in "%1x" to 1, and "x" comes next in both.
                    i = c == QLatin1Char('{') ? j : j - 1;
                    continue;
                }
            }
        }
        result += c;
    }
    return result;
}

} // namespace shellbase
