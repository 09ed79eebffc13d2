/*
 * Writes one parameter to a run's store, checking the key and then the store before anything is
 * changed.
 */
#include "ParamsSharedLib.h"

#include "interfaces/IRunParameters.h"
#include "interfaces/MrvnError.h"

namespace foundation {

void ParamsSharedLib::AddUpdateParam(const QString& key, const QVariant& value, long type, IRunParameters* store)
{
    const qsizetype hash = key.indexOf(QLatin1Char('#'));
    if (key.isEmpty() || hash < 0)
        throw MrvnError(ErrorInvalidKey, "ZEBUtilitiesUI::AddUpdateParam", "Invalid key: " + key.toStdString());
    if (!store)
        throw MrvnError(91, "ZEBUtilitiesUI::AddUpdateParam", "Object variable or With block variable not set");
    if (store->Exists(key)) {
        store->Update(key, type, value);
        return;
    }
    RunParameterValue record;
    record.Value = value;
    record.Type = type;
    // Splitting at the first "#" leaves later ones in the name: "A#B#2" is passed on as "A" and
    // "B#2".
    store->Add(store->MakeKey(key.left(hash), key.mid(hash + 1)), record);
}

} // namespace foundation
