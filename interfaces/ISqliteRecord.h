#pragma once
#include <QString>

// One row of a query result. Columns are counted from 0.
class ISqliteRecord {
public:
    virtual ~ISqliteRecord() = default;
    virtual int FieldCount() const = 0;
    virtual QString GetName(int column) const = 0;
    virtual long long GetLong(int column) const = 0;
    virtual double GetDouble(int column) const = 0;
    virtual QString GetText(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
};
