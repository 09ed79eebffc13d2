#pragma once
#include "interfaces/IFunctionSet.h"
#include "platform/core/runfile/RunFileData.h"

#include <vector>

namespace core {

// The run's function set in stored order: built-ins and DDFs (list "FF"),
// then static UDFs (list "UDF").
class FunctionSet final : public IFunctionSet {
public:
    std::vector<FunctionItem> GetFunctions() const override { return m_items; }
    int FunctionCount() const override { return static_cast<int>(m_items.size()); }
    int SelectedCount() const override;
    long MaxArity() const override;
    long ArityMode() const override { return m_arityMode; }
    void SetArityMode(long mode) { m_arityMode = mode; }
    int UdfCount() const override;
    bool HasDdfs() const override;
    FunctionItem GetFunction(long index) const override;
    FunctionItem GetFunctionByName(const QString& name) const override;
    bool Contains(long index, bool& found) const override;
    bool ContainsName(const QString& name) const override;
    QString Symbol(long index) const override;
    void AddFunction(const FunctionItem& item, long flag) override;
    // Stores the record for a function the set holds; adds a missing one
    // selected.
    void SelectFunction(const FunctionItem& item) override;
    void RemoveFunction(long index) override;
    void UpdateFunction(const FunctionItem& item, long kind) override;
    void SetFunctionAt(int position, const FunctionItem& item) override;
    void Clear() override;

    QString FunctionsXml() const override;
    void SetFunctionsXml(const QString& xml) override;
    QString UdfsXml() const override;
    void SetUdfsXml(const QString& xml) override;

    QString LinkingFunctionName(long code) const override;
    QString LinkingFunctionLabel(long code) const override;

    // Arity of a function index, -1 when the set does not hold it.
    long ArityOf(long index) const;

    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    void LoadRows(const std::vector<runfile::FunctionRow>& rows);
    std::vector<runfile::FunctionRow> ToRows() const;

    // Parses "<Dynamic><item .../></Dynamic>" or "<UDFs><itm .../></UDFs>";
    // attributes are read by position. Raises 13 on malformed XML or numbers.
    static std::vector<FunctionItem> ParseItems(const QString& xml, const QString& elementName);
    static QString WriteItems(const std::vector<FunctionItem>& items, const QString& root, const QString& element);

private:
    int FindIndex(long index) const;
    // Replaces the function with the item's index, or appends the item.
    void Store(const FunctionItem& item);
    void ReplaceKinds(bool udfs, const std::vector<FunctionItem>& items);

    std::vector<FunctionItem> m_items;
    long m_arityMode = 0;
    bool m_changed = false;
};

} // namespace core
