#pragma once
#include <QString>

// One function of a function set, in the order of the stored texts: four
// numbers, two flags, five texts. `itemtype` 0 built-in, 1 dynamic UDF (DDF,
// index 1000 + k), 2 static UDF (UDF, index 2000 + k).
struct FunctionItem {
    long index = 0;
    long weight = 0;
    long arity = 0;
    long itemtype = 0;
    bool selected = false;
    bool editable = false;
    QString name;
    QString symbol;
    QString shortdef;
    QString definition;
    QString paramlst;

    bool operator==(const FunctionItem&) const = default;
};
