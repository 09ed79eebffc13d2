#include "platform/automation/ClassRegistry.h"

namespace automation {

ClassRegistry& ClassRegistry::Instance()
{
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::Register(const QString& className, Factory factory)
{
    std::lock_guard lock(m_mutex);
    m_factories[className] = std::move(factory);
}

bool ClassRegistry::Contains(const QString& className) const
{
    std::lock_guard lock(m_mutex);
    return m_factories.count(className) != 0;
}

QObject* ClassRegistry::Create(const QString& className, QObject* parent) const
{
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
