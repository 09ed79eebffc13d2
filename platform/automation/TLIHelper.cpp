/*
 * Looks up a readable property by name in an object's meta-object, inherited ones included; a null
 * object has none.
 */
#include "platform/automation/TLIHelper.h"

#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>

namespace automation {

bool TLIHelper::HasProperty(const QObject* obj, const QString& name)
{
    if (!obj)
        return false;
    const QMetaObject* meta = obj->metaObject();
    // Only declared properties are listed here; those added at run time with setProperty are not
    // found.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isReadable() && QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace automation
