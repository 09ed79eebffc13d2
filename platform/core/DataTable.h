#pragma once
#include "interfaces/IDataTable.h"
#include "platform/core/runfile/RunFileData.h"

#include <QObject>
#include <QStringList>

namespace core {

// Raw rows of a run's data tables as text in the fixed number format, read
// from the run's working file. Created by class name "MRVN5Core.DataTable".
class DataTable final : public QObject, public IDataTable {
    Q_OBJECT
public:
    explicit DataTable(QObject* parent = nullptr) : QObject(parent) {}

    // Codes: 1 training, 2 validation (or the testing series of a
    // time-series run), 100 training then validation, 0 original data.
    bool Load(IRun& run, int dataSetCode, bool withLabels) override;
    // The same from the run file at `path`, on a connection of its own: the
    // run itself is not touched, so it may load on any thread.
    bool Load(const QString& path, int dataSetCode, bool withLabels);
    int Count() const override { return m_data.Rows; }
    int ColumnCount() const override { return m_data.TerminalCount(); }
    int FieldCount() const override { return m_data.Columns; }
    QString ColumnName(int column) const override;
    QString Cell(int column, int row) const override;
    long RecordId(int row) const override;
    bool IsCategorical(int column) const override;
    bool IsText(int) const override { return false; }

private:
    runfile::DataMatrix m_data;
    QStringList m_categorical;
};

} // namespace core
