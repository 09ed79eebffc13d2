#pragma once
#include "library/results/ResultsControlHelper.h"
#include "platform/controls/FlexGridTable.h"

#include <memory>
#include <vector>

namespace results {

// The results table as the grid reads it: the sorted records and the run's
// settings; the texts and the state of a row are made when the grid shows
// that row, never for the whole table.
class ResultsGridSource final : public controls::FlexGridSource {
public:
    ResultsGridSource(std::shared_ptr<const std::vector<ResultRecord>> records, long count, TableSettings settings);

    long Rows() const override { return m_count; }
    long Columns() const override { return m_settings.Columns(); }
    QString Text(long row, long column) const override;
    int Status(long row) const override;

    const TableSettings& Settings() const { return m_settings; }
    const std::vector<ResultRecord>& Records() const { return *m_records; }

private:
    void Format(long row) const;

    std::shared_ptr<const std::vector<ResultRecord>> m_records;
    long m_count;
    TableSettings m_settings;
    // The last row formatted: the grid asks for its cells one by one.
    mutable long m_row = -1;
    mutable int m_status = 0;
    mutable QString m_cells[6];
};

} // namespace results
