#pragma once
#include <QStringList>

// A document control that reports its own command states
// ("ModelReady", "ModelNotReady", "NoTestingSet").
class IStateProvider {
public:
    virtual ~IStateProvider() = default;

    virtual QStringList GetStatus() = 0;
};
