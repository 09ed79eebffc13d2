#pragma once
#include <QVariantList>

// Second-stage initialisation of a panel or of the code generator. Element 0
// of the arguments holds the run (ObjectToVariant<IRun>); the meaning of the
// further elements belongs to the object. A callee may replace element 0, and
// the caller takes back whatever run it holds afterwards. True when the
// object took the arguments.
class IConstructor {
public:
    virtual ~IConstructor() = default;

    virtual bool Init(QVariantList& arguments) = 0;
};
