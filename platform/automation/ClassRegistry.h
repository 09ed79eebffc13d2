#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <mutex>

namespace automation {

// Creates objects by their exact class name ("MRVN5Control.Base"). There is
// one registry per process: the control library registers its classes when it
// is loaded and the shell creates them by name.
class ClassRegistry final {
public:
    using Factory = std::function<QObject*(QObject* parent)>;

    static ClassRegistry& Instance();

    // Registers the factory of a class, replacing any earlier one, which it
    // answers (empty when there was none), so that whoever replaces a class
    // for a while can put the earlier factory back. An empty factory removes
    // the class.
    Factory Register(const QString& className, Factory factory);
    bool Contains(const QString& className) const;
    // Returns nullptr when the class is not registered.
    QObject* Create(const QString& className, QObject* parent = nullptr) const;

private:
    ClassRegistry() = default;
    mutable std::mutex m_mutex;
    std::map<QString, Factory> m_factories;
};

} // namespace automation
