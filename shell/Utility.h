#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace shell::Utility {

// True only for "TRUE" in any letter case.
bool IsTrue(const QString& text);
// Objects match by identity, other values by their text (letter case
// counts); an object never matches a plain value.
bool CollectionContains(const QVariant& value, const QVariantList& collection);

} // namespace shell::Utility
