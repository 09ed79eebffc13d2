#pragma once
#include <QString>
#include <QStringList>

namespace foundation {

// The item list text of a simple combo box, as stored in a run parameter:
// "<item id='1'>first</item><item id='2'>second</item>", one element per
// entry, nothing between them.
namespace SimpleComboText {

// Entry texts are XML-escaped so an entry holding "<" or "&" reads back as
// it was; texts without such characters come out as they always did.
QString Write(const QStringList& entries);
// The entries in order; the ids are not read. A text that is not well formed
// (an older text with a bare "&" in an entry) is read item by item instead of
// being dropped.
QStringList Read(const QString& text);

} // namespace SimpleComboText
} // namespace foundation
