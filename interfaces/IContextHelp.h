#pragma once
#include <QString>

// Help context of a panel: extra query parameters, key=value pairs joined by
// "&"; empty when there is nothing to add.
class IContextHelp {
public:
    virtual ~IContextHelp() = default;

    virtual QString Context() const = 0;
};
