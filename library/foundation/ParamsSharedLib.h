#pragma once
#include <QString>
#include <QVariant>

class IRunParameters;

namespace foundation {

class ParamsSharedLib final {
public:
    ParamsSharedLib() = delete;

    static constexpr long ErrorInvalidKey = 25474;

    // Replaces value and type of a present key, or adds the key. Raises 25474
    // "Invalid key: " + key for an empty key or one without "#". The name is
    // everything after the first "#", as the run's adders split it, so a key
    // is stored under the name it is read by.
    static void AddUpdateParam(const QString& key, const QVariant& value, long type, IRunParameters* store);
};

} // namespace foundation
