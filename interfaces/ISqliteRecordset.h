#pragma once
#include <QString>
#include <QVariant>

// A query result read eagerly, positioned on its first row. Eof is True when
// the set is empty or MoveNext went past the last row (named Eof because EOF
// is a C library macro).
class ISqliteRecordset {
public:
    virtual ~ISqliteRecordset() = default;
    virtual bool Eof() const = 0;
    virtual void MoveNext() = 0;
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int column) const = 0;
    virtual QVariant Field(int column) const = 0;
    virtual QVariant Field(const QString& name) const = 0;
    virtual int RecordCount() const = 0;
};
