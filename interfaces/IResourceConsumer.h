#pragma once

class IResources;

// Receives the language texts.
class IResourceConsumer {
public:
    virtual ~IResourceConsumer() = default;

    virtual void SetResources(IResources* resources) = 0;
};
