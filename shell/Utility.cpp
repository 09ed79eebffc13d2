/*
 * Tests on text and loosely typed values; IsObject decides which comparison CollectionContains
 * uses for a pair.
 */
#include "shell/Utility.h"

#include <QObject>

namespace shell::Utility {
namespace {

bool IsObject(const QVariant& v) { return v.isValid() && (v.metaType().flags() & QMetaType::PointerToQObject); }

} // namespace

bool IsTrue(const QString& text) { return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0; }

bool CollectionContains(const QVariant& value, const QVariantList& collection)
{
    const bool valueIsObject = IsObject(value);
    for (const QVariant& item : collection) {
        const bool itemIsObject = IsObject(item);
        if (valueIsObject && itemIsObject) {
            if (qvariant_cast<QObject*>(item) == qvariant_cast<QObject*>(value))
                return true;
        } else if (!valueIsObject && !itemIsObject) {
            // By text the number 1 matches the string "1". Without the conversion checks, two
            // values that have no text form would both read as empty and match.
            if (item.canConvert<QString>() && value.canConvert<QString>() && item.toString() == value.toString())
                return true;
        }
    }
    return false;
}

} // namespace shell::Utility
