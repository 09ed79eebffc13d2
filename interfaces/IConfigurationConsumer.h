/*
 * Hands an object the program-wide configuration by plain pointer, not a copy.
 */
#pragma once

class IConfiguration;

// Receives the configuration.
class IConfigurationConsumer {
public:
    virtual ~IConfigurationConsumer() = default;

    virtual void Init(IConfiguration* configuration) = 0;
};
