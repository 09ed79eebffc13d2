/*
 * Selects the entry of a combo or list box that carries a given number as item data, and clears
 * the selection when there is none; a null box is ignored.
 */
#include "ControldHelpersLib.h"

#include <QComboBox>
#include <QListWidget>

namespace foundation {

namespace {

// Data that is missing or not a number fails the conversion, so it does not pass for an entry with
// the value 0.
bool HasItemData(const QVariant& data, long value)
{
    bool ok = false;
    const qlonglong stored = data.toLongLong(&ok);
    return ok && stored == value;
}

} // namespace

void ControldHelpersLib::SelectByItemData(long value, QComboBox* box)
{
    if (!box)
        return;
    for (int i = 0; i < box->count(); ++i) {
        if (HasItemData(box->itemData(i), value)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(-1);
}

void ControldHelpersLib::SelectByItemData(long value, QListWidget* box)
{
    if (!box)
        return;
    for (int i = 0; i < box->count(); ++i) {
        if (HasItemData(box->item(i)->data(Qt::UserRole), value)) {
            box->setCurrentRow(i);
            return;
        }
    }
    box->setCurrentRow(-1);
}

} // namespace foundation
