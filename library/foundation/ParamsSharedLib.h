#pragma once
#include <QList>
#include <QString>
#include <QVariant>

class IRunParameters;
class QObject;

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

    // The binding passes of a panel's controls; DataBindingHelpers holds them
    // with the rules of each control kind.
    static void LoadParamsToControls(IRunParameters& store, const QList<QObject*>& controls);
    static void SaveControlsToParams(const QList<QObject*>& controls, IRunParameters& store);
};

} // namespace foundation
