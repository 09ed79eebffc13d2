#pragma once
#include <QString>
#include <QVariant>

#include "interfaces/RunParameterType.h"

// A parameter's address: section ("set_gen") and name ("Genes"); written as
// one key set_gen#Genes.
struct RunParameterKey {
    QString Section;
    QString Name;
};

// A value with its type code, as handed to the store.
struct RunParameterValue {
    QVariant Value;
    long Type = kParamString;
};

// One entry of the store. `Value` holds the stored type: int for 2 and 3,
// double for 5, QString for 8, bool for 11.
struct RunParameter {
    QString Key;
    QVariant Value;
    long Type = kParamString;
};
