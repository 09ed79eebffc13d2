#include "ArrayHelpers.h"

#include <QVariantList>

namespace foundation {

bool ArrayHelpers::IsArrayEmpty(const QVariant& array)
{
    if (!array.isValid() || !array.canConvert<QVariantList>())
        return true;
    // A plain text converts to a list too; it is no array.
    if (array.typeId() == QMetaType::QString || array.typeId() == QMetaType::QByteArray)
        return true;
    return array.value<QVariantList>().isEmpty();
}

} // namespace foundation
