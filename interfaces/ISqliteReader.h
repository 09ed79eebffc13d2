#pragma once
#include "interfaces/ISqliteRecord.h"

// A forward-only query result. The reader is itself the current record:
// call ReadNext before reading the first row.
class ISqliteReader : public ISqliteRecord {
public:
    virtual bool ReadNext() = 0;
    virtual void Close() = 0;
};
