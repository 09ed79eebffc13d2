/*
 * Calls methods and reads or writes properties of a QObject by name at run time, through Qt's
 * meta-object system. Call, Get and Let look the member up with FindProperty or FindMethod, and
 * methods run through Invoke, which converts the arguments and collects the result. Get and Let
 * try a property first and fall back to a method. A null object, a failed lookup or a failed
 * conversion raises MrvnError.
 */
#include "platform/automation/LateBinding.h"

#include "interfaces/MrvnError.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <array>
#include <vector>

namespace automation {

namespace {

// Must match the number of generic slots written out in the method.invoke call in Invoke.
constexpr int MaxArguments = 10;

[[noreturn]] void RaiseNoObject(const QString& member)
{
    throw MrvnError(91, "automation", "Object variable not set (member '" + member.toStdString() + "')");
}

[[noreturn]] void RaiseNoMember(const QObject* obj, const QString& member)
{
    throw MrvnError(438, "automation",
                    std::string("Object doesn't support this property or method: ") + obj->metaObject()->className()
                        + "." + member.toStdString());
}

// An exact match wins; otherwise the first property differing only in case is taken, so "caption"
// finds "Caption".
int FindProperty(const QMetaObject* meta, const QString& name)
{
    const QByteArray exact = name.toLatin1();
    int index = meta->indexOfProperty(exact.constData());
    if (index >= 0)
        return index;
    for (int i = 0; i < meta->propertyCount(); ++i)
        if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The method of that name with the given parameter count; -1 for any count.
// Exact names win over names that differ only in letter case.
int FindMethod(const QMetaObject* meta, const QString& name, int parameterCount)
{
    // The scan runs from the highest index down, so a derived class's methods come before
    // inherited ones. The first loose match is only remembered, in case an exact one follows.
    // Parameter types play no part: of two exact overloads with the same count, the higher index
    // is chosen.
    int loose = -1;
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot)
            continue;
        if (method.access() != QMetaMethod::Public)
            continue;
        if (parameterCount >= 0 && method.parameterCount() != parameterCount)
            continue;
        const QString methodName = QString::fromLatin1(method.name());
        if (methodName == name)
            return i;
        if (loose < 0 && methodName.compare(name, Qt::CaseInsensitive) == 0)
            loose = i;
    }
    return loose;
}

// args must hold as many values as the method has parameters; the callers ensure this by passing
// that count to FindMethod.
QVariant Invoke(QObject* obj, const QMetaMethod& method, const QVariantList& args)
{
    if (args.size() > MaxArguments)
        throw MrvnError(450, "automation", "Wrong number of arguments or invalid property assignment");

    // Each argument converted to its parameter's type; a QVariant parameter
    // takes the argument as it is.
    std::vector<QVariant> converted;
    std::vector<QByteArray> typeNames;
    // generic keeps raw pointers into the elements of converted, so that vector must not
    // reallocate while it is filled.
    converted.reserve(static_cast<std::size_t>(args.size()));
    typeNames.reserve(static_cast<std::size_t>(args.size()));
    std::array<QGenericArgument, MaxArguments> generic{};
    for (int i = 0; i < args.size(); ++i) {
        const QMetaType type = method.parameterMetaType(i);
        if (type.id() == QMetaType::QVariant) {
            // The parameter is the QVariant itself, not what it holds.
            converted.push_back(args[i]);
            typeNames.push_back(method.parameterTypeName(i));
            generic[static_cast<std::size_t>(i)] =
                QGenericArgument(typeNames.back().constData(), static_cast<const void*>(&converted.back()));
            continue;
        } else {
            QVariant value = args[i];
            // For an int parameter the string "12" becomes 12, while "abc" can't be converted and
            // raises error 13.
            if (value.metaType() != type && !value.convert(type))
                throw MrvnError(13, "automation",
                                "Type mismatch: argument " + std::to_string(i + 1) + " of "
                                    + method.methodSignature().toStdString());
            converted.push_back(std::move(value));
        }
        typeNames.push_back(method.parameterTypeName(i));
        generic[static_cast<std::size_t>(i)] =
            QGenericArgument(typeNames.back().constData(), converted.back().constData());
    }

    QVariant result;
    QGenericReturnArgument returnArgument;
    const QMetaType returnType = method.returnMetaType();
    if (returnType.isValid() && returnType.id() != QMetaType::Void) {
        // invoke writes into storage that must already have the return type. A void method leaves
        // result an invalid QVariant.
        result = QVariant(returnType);
        returnArgument = QGenericReturnArgument(method.typeName(), result.data());
    }
    // A direct connection runs the method before invoke returns, while the locals behind the
    // pointers are still alive. Unused slots stay default-constructed, and Qt ignores them.
    const bool ok = method.invoke(obj, Qt::DirectConnection, returnArgument, generic[0], generic[1], generic[2],
                                  generic[3], generic[4], generic[5], generic[6], generic[7], generic[8], generic[9]);
    if (!ok)
        throw MrvnError(450, "automation",
                        "Wrong number of arguments or invalid property assignment: "
                            + method.methodSignature().toStdString());
    // A method declared to return QVariant hands back the variant itself.
    if (returnType.id() == QMetaType::QVariant)
        return result.value<QVariant>();
    return result;
}

} // namespace

QVariant Call(QObject* obj, const QString& member, const QVariantList& args)
{
    if (!obj)
        RaiseNoObject(member);
    const QMetaObject* meta = obj->metaObject();
    const int index = FindMethod(meta, member, static_cast<int>(args.size()));
    if (index < 0)
        RaiseNoMember(obj, member);
    return Invoke(obj, meta->method(index), args);
}

QVariant Get(QObject* obj, const QString& member)
{
    if (!obj)
        RaiseNoObject(member);
    const QMetaObject* meta = obj->metaObject();
    const int property = FindProperty(meta, member);
    if (property >= 0 && meta->property(property).isReadable())
        return meta->property(property).read(obj);
    // Reached when there is no such property or it can't be read; a method without parameters may
    // then supply the value.
    const int method = FindMethod(meta, member, 0);
    if (method >= 0)
        return Invoke(obj, meta->method(method), {});
    RaiseNoMember(obj, member);
}

void Let(QObject* obj, const QString& member, const QVariant& value)
{
    if (!obj)
        RaiseNoObject(member);
    const QMetaObject* meta = obj->metaObject();
    const int property = FindProperty(meta, member);
    if (property >= 0 && meta->property(property).isWritable()) {
        QMetaProperty metaProperty = meta->property(property);
        // Conversion works on a copy, so the caller's value stays as it was.
        QVariant converted = value;
        if (metaProperty.metaType().id() != QMetaType::QVariant && converted.metaType() != metaProperty.metaType()
            && !converted.convert(metaProperty.metaType()))
            throw MrvnError(13, "automation", "Type mismatch: property " + member.toStdString());
        if (!metaProperty.write(obj, converted))
            throw MrvnError(450, "automation", "Invalid property assignment: " + member.toStdString());
        return;
    }
    // A read-only property also ends up here, where a method with one parameter can take the
    // value; whatever it returns is dropped.
    const int method = FindMethod(meta, member, 1);
    if (method >= 0) {
        Invoke(obj, meta->method(method), {value});
        return;
    }
    RaiseNoMember(obj, member);
}

// Matches whatever the parameter count, so true doesn't promise that Call finds the method for a
// given number of arguments. A null object gives false.
bool HasMethod(const QObject* obj, const QString& member)
{
    return obj && FindMethod(obj->metaObject(), member, -1) >= 0;
}

// Goes by the name alone: true doesn't tell whether the property can be read or written.
bool HasProperty(const QObject* obj, const QString& member)
{
    return obj && FindProperty(obj->metaObject(), member) >= 0;
}

} // namespace automation
