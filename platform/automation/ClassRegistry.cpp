/*
 * Keeps a process-wide map from class name to factory, reading and changing the map under one
 * mutex.
 */
#include "platform/automation/ClassRegistry.h"

namespace automation {

ClassRegistry& ClassRegistry::Instance()
{
    static ClassRegistry registry;
    return registry;
}

ClassRegistry::Factory ClassRegistry::Register(const QString& className, Factory factory)
{
    std::lock_guard lock(m_mutex);
    Factory previous;
    // The old entry must go first, because emplace leaves an existing key untouched.
    if (auto it = m_factories.find(className); it != m_factories.end()) {
        previous = std::move(it->second);
        m_factories.erase(it);
    }
    if (factory)
        m_factories.emplace(className, std::move(factory));
    return previous;
}

bool ClassRegistry::Contains(const QString& className) const
{
    std::lock_guard lock(m_mutex);
    return m_factories.count(className) != 0;
}

QObject* ClassRegistry::Create(const QString& className, QObject* parent) const
{
    // The factory is copied under the lock and run after its release, so it can call the registry
    // itself without deadlocking.
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_factories.find(className);
        if (it == m_factories.end())
            return nullptr;
        factory = it->second;
    }
    return factory(parent);
}

} // namespace automation
