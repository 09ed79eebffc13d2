#pragma once

class IErrorHandlerSetup;

// Receives the error handler. The argument is passed by reference: a
// consumer may hand back another handler, which the library then uses for
// all its reports. nullptr when the program has no error handler.
class IErrorHandlerConsumer {
public:
    virtual ~IErrorHandlerConsumer() = default;

    virtual void Init(IErrorHandlerSetup*& errorHandler) = 0;
};
