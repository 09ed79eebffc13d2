#pragma once
#include <QString>

class QObject;

namespace automation {

// Type information of an object's members as the shell asks for it.
class TLIHelper final {
public:
    // True when the object has a readable property of that name, compared
    // without regard to letter case. Methods and write-only members do not
    // count.
    static bool HasProperty(const QObject* obj, const QString& name);
};

} // namespace automation
