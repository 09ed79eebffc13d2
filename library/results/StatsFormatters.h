#pragma once
#include <QString>

#include <span>

class IRun;

namespace results {

// What a formatter drives of the statistics label: its height (twips), then
// its caption (the filled template, Qt rich text).
class IMarkupLabel {
public:
    virtual ~IMarkupLabel() = default;
    virtual void SetHeight(int twips) = 0;
    virtual void SetCaption(const QString& caption) = 0;
};

// The statistics templates: files of the configuration folder with
// placeholders written as a name between two "@". Tests may point the
// formatters at another folder.
namespace statstemplates {
inline constexpr const char* kClassification = "StatsResultsCL.xaml";
inline constexpr const char* kLogicSynthesis = "StatsResultsLS.xaml";
inline constexpr const char* kFunctionFinding = "StatsResultsFF.xaml";
inline constexpr const char* kFunctionFindingHits = "StatsResultsFF2.xaml";
inline constexpr const char* kTimeSeries = "StatsResultsTS.xaml";
inline constexpr const char* kTimeSeriesHits = "StatsResultsTS2.xaml";
inline constexpr int kTallHeight = 1350; // classification, logic synthesis
inline constexpr int kShortHeight = 870; // function finding, time series
QString Folder();
void SetFolder(const QString& folder); // empty: the configuration folder
// The template's text; false when the file is missing or unreadable.
bool Read(const QString& name, QString& text);
} // namespace statstemplates

// The statistics table for a narrow panel: every row of caption/value pairs
// split at its middle pair, the right halves of all rows under the left
// halves, so that the table is about half as wide. Rows of the right half
// without any text are left out. A text without a table of more than two
// pairs a row comes back as it is.
QString FoldStatisticsTable(const QString& markup);

// Replaces every "@...@" span of the text by "--", from the left; a lone
// "@" at the end stays. The scan always ends.
QString BlankPlaceholders(QString text);

// Classification and logistic regression.
class ResultsCLStatsFormatter {
public:
    void FormatStatistics(IRun* run, IMarkupLabel* label, std::span<const double> statistics, long dataSet);
    QString ToString() const { return m_text; }

private:
    QString m_text;
};

// Logic synthesis.
class ResultsLSStatsFormatter {
public:
    void FormatStatistics(IRun* run, IMarkupLabel* label, std::span<const double> statistics, long dataSet);
    QString ToString() const { return m_text; }

private:
    QString m_text;
};

// Function finding.
class ResultsFFStatsFormatter {
public:
    bool IsEmpty() const { return m_empty; }
    void FormatStatistics(IRun* run, IMarkupLabel* label, std::span<const double> statistics, long dataSet);
    void ShowEmptyStats(IRun* run, IMarkupLabel* label);
    QString ToString() const { return m_text; }

private:
    QString m_text;
    bool m_empty = false;
};

// Time-series prediction (the time-series results panel). Modes of the
// record count: 0 all, 1 training, 2 prediction, 3 testing.
class ResultsTSStatsFormatter {
public:
    bool IsEmpty() const { return m_empty; }
    void FormatStatistics(IRun* run, IMarkupLabel* label, std::span<const double> statistics, long mode);
    void ShowEmpty(IRun* run, IMarkupLabel* label, long calculationErrors);
    QString ToString() const { return m_text; }
    static long RecordCount(IRun* run, long mode);

private:
    QString LoadTemplate(IRun* run) const;
    QString m_text;
    bool m_empty = false;
};

} // namespace results
