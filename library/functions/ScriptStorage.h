#pragma once
#include "interfaces/FunctionItem.h"

#include <QString>

#include <memory>

class IRun;
class IDataSet;

namespace functions {

// The script texts of one user function: its declaration, and for each
// record of a data set the text that calls it on that record's values. It
// evaluates nothing: the caller adds the declaration to a script control once
// and evaluates each call text.
//
// A static UDF (item type 2) takes no arguments and reads the record's input
// variables from the global array "terminals"; a DDF (item type 1) takes 1 to
// 4 arguments.
class ScriptStorage final {
public:
    static constexpr long kItemTypeDdf = 1;
    static constexpr long kItemTypeUdf = 2;
    static constexpr long kNotThisKind = 1000;

    ScriptStorage() = default;

    // Binds the item, the run and its data set `dataSet` (1 training, 2
    // testing); the input variables are counted on the training set, the
    // records are runfile::keys::kTrainSamples or kTestSamples.
    void Init(const FunctionItem& item, IRun* run, long dataSet);
    // Binds the item and a data set of the run; inputs and records are the
    // data set's own.
    void Init2(const FunctionItem& item, IRun* run, std::shared_ptr<IDataSet> data);

    // "UDF" / "DDF" and the number with at least two digits.
    static QString GetUDFName(long number);
    static QString GetDDFName(long number);

    // The declarations; raise 1000 for an item of the other kind.
    QString GetUDFScript() const;
    QString GetDDFScript() const;
    // The call text of the next record: true and the text, or false (the
    // text left as it was) when no record is left. The counter moves on in
    // both cases.
    bool GetNextUdfCallPlusData(QString& call);
    bool GetNextDdfCallPlusData(QString& call);
    // Starts the walk again at the first record.
    void Reset() { m_next = 0; }

    // The declaration of a user function of the given item type.
    static QString Declaration(long itemType, const QString& symbol, const QString& paramList,
                               const QString& definition);
    // A record value as the call texts write it: the number with "." as
    // decimal point whatever the user's separator is.
    static QString ValueText(double value);

    const FunctionItem& Item() const { return m_item; }
    long InputCount() const { return m_inputs; }
    long RecordCount() const { return m_records; }
    long NextRecord() const { return m_next; }
    bool DecimalComma() const { return m_decimalComma; }

private:
    FunctionItem m_item;
    IRun* m_run = nullptr;
    std::shared_ptr<IDataSet> m_data;
    long m_inputs = 0;
    long m_next = 0;
    long m_records = 0;
    bool m_decimalComma = false;
};

} // namespace functions
