#pragma once
#include "interfaces/IResources.h"

#include <QHash>

namespace shellbase {

// Language texts read from "<config folder><language>.resources.xml":
//   <resources><text key="EXIT">E&amp;xit</text>...</resources>
// Format fills {0}, {1}, ... (and %1, %2, ...) with the arguments in order.
class Resources final : public IResources {
public:
    Resources();
    // Reads the files of another folder (tests); a trailing "/" is optional.
    explicit Resources(QString folder);

    // Raises MrvnError when the language's file is missing or unreadable.
    void Init(const QString& language) override;
    QString Text(const QString& key) const override;
    QString Format(const QString& key, const QVariantList& arguments) const override;

    // Fills the placeholders of a text; a placeholder without an argument
    // stays as it is.
    static QString Fill(const QString& text, const QVariantList& arguments);

private:
    QString m_folder;
    QString m_language;
    QHash<QString, QString> m_texts;
};

} // namespace shellbase
