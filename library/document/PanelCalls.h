#pragma once
#include <QVariant>
#include <QVariantList>

class QObject;

namespace document {

// Calls the document makes on its panels by member name. A panel that does
// not offer the member (a placeholder, or a panel that has nothing to do for
// that notification) is skipped: notifications are optional for a panel.
class PanelCalls final {
public:
    PanelCalls() = delete;

    static QVariant Call(QObject* panel, const char* member, const QVariantList& arguments = {});
    static void Set(QObject* panel, const char* property, const QVariant& value);
    static QVariant Get(QObject* panel, const char* property);
};

} // namespace document
