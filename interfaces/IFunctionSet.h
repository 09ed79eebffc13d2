#pragma once
#include "interfaces/FunctionItem.h"
#include <QString>
#include <vector>

// The run's function set: built-in functions, dynamic UDFs (DDFs) and static
// UDFs, stored in the run file's table "FunctionSet".
//
// FunctionsXml: "<Dynamic>" with one "item" per built-in or DDF function;
// UdfsXml: "<UDFs>" with one "itm" per static UDF. Both carry the attributes
// index, name, arity, selected ("1"/"0"), editable, shortdef, symbol, weight,
// itemtype, paramlst in that order, and the definition as element text.
class IFunctionSet {
public:
    virtual ~IFunctionSet() = default;

    // Every function, in stored order.
    virtual std::vector<FunctionItem> GetFunctions() const = 0;
    virtual int FunctionCount() const = 0;
    virtual int SelectedCount() const = 0;
    // Largest arity among the selected functions (0 when none).
    virtual long MaxArity() const = 0;
    // 1 when the largest-arity rule of the functions panel applies.
    virtual long ArityMode() const = 0;
    virtual int UdfCount() const = 0;
    // The set holds a static UDF (a derived variable).
    virtual bool HasUdfs() const { return UdfCount() > 0; }
    virtual bool HasDdfs() const = 0;
    // Raises 31000 "Function not found." when missing.
    virtual FunctionItem GetFunction(long index) const = 0;
    virtual FunctionItem GetFunctionByName(const QString& name) const = 0;
    virtual bool Contains(long index, bool& found) const = 0;
    virtual bool ContainsName(const QString& name) const = 0;
    virtual QString Symbol(long index) const = 0;
    // flag 1: an editable user function; 0: a selected built-in.
    virtual void AddFunction(const FunctionItem& item, long flag) = 0;
    virtual void SelectFunction(const FunctionItem& item) = 0;
    virtual void RemoveFunction(long index) = 0;
    virtual void UpdateFunction(const FunctionItem& item, long kind) = 0;
    // Replaces the DDF at position `position` (0-based among DDFs).
    virtual void SetFunctionAt(int position, const FunctionItem& item) = 0;
    virtual void Clear() = 0;

    virtual QString FunctionsXml() const = 0;
    virtual void SetFunctionsXml(const QString& xml) = 0;
    virtual QString UdfsXml() const = 0;
    virtual void SetUdfsXml(const QString& xml) = 0;

    // Names of the linking-function codes of the run parameter set_gen#LinkingFunction
    // ("Addition" for 0, "And" for 10001, ...) and their symbols ("+", ...).
    virtual QString LinkingFunctionName(long code) const = 0;
    virtual QString LinkingFunctionLabel(long code) const = 0;
};
