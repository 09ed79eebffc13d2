#pragma once
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace automation {

// Calls across the two deliverables and through configuration reach members
// by name, over Qt's meta-object system: a member is a Q_INVOKABLE method, a
// public slot or a Q_PROPERTY. Names are compared exactly first, then without
// regard to letter case. Arguments are converted to the parameter types.
// Failures raise MrvnError: 91 no object, 438 no such member, 13 an argument
// that cannot be converted, 450 a wrong number of arguments.

// Calls the named method with the arguments and returns its result (empty
// for a void method).
QVariant Call(QObject* obj, const QString& member, const QVariantList& args = {});
// Reads the named property; a method of that name without parameters is
// called instead when there is no such property.
QVariant Get(QObject* obj, const QString& member);
// Writes the named property; a method of that name with one parameter is
// called instead when there is no such property.
void Let(QObject* obj, const QString& member, const QVariant& value);

// Whether the object has a method or property of that name.
bool HasMethod(const QObject* obj, const QString& member);
bool HasProperty(const QObject* obj, const QString& member);

} // namespace automation
