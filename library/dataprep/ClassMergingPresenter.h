#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class IDataSetEdit;
class IRun;

namespace dataprep {

// The rules of "Class Merging & Discretization": a response of more than two
// classes becomes a two-class response, by singling out one class and merging
// all others, or by splitting a numeric response at a threshold. OK has the
// data library rewrite the run's working file.
class ClassMergingPresenter {
public:
    // Threshold kinds in list order, with the codes the data library takes.
    static const std::vector<std::pair<QString, long>>& ThresholdKinds();

    explicit ClassMergingPresenter(IRun* run);
    // False, with the message, when the response has at most two classes;
    // false without one when the working out of the response's statistics
    // (through the runner, see SetRunner) was stopped.
    bool Init(QString& message);

    long Records() const { return m_records; }
    long Variables() const { return m_variables; }
    long ClassCount() const { return static_cast<long>(m_classes.size()); }
    bool Categorical() const { return m_categorical; }

    bool MergingEnabled() const { return m_mergingEnabled; }
    bool DiscretizationEnabled() const { return m_discretizationEnabled; }
    bool Merging() const { return m_merging; }
    void SetMerging(bool merging);

    // The classes offered for singling out (at most 500) and the chosen one.
    QStringList ClassList() const { return m_classList; }
    int SelectedClass() const { return m_selected; }
    void SelectClass(int index);
    QString SingledOutCounts() const;

    int ThresholdKindIndex() const { return m_kind; }
    void SelectThresholdKind(int index);
    bool ThresholdEditable() const;
    QString ThresholdText() const { return m_threshold; }
    void TypeThreshold(const QString& text);

    // The statistics grid: its caption and its items (caption, value), the
    // figures in the general form; StatisticsText is the copy.
    QString StatisticsCaption() const { return m_statisticsCaption; }
    const std::vector<std::pair<QString, QString>>& Statistics() const { return m_statistics; }
    QString StatisticsText() const;

    void Default();
    // Carries out the choice; false with the message when the dialog stays.
    bool Ok(QString& message);
    // How the long work runs (the response's statistics in Init, the
    // rewriting of the data in Ok): given the work (which reports its share
    // done and asks whether to go on), it answers the work's result. The
    // dialog runs it off the window's thread behind a wait form; by default
    // it runs here and now.
    using Work = std::function<long(const std::function<void(double)>&, const std::function<bool()>&)>;
    using Runner = std::function<long(const Work&)>;
    void SetRunner(Runner runner) { m_runner = std::move(runner); }
    QString HelpContext() const;

private:
    // False when the statistics' work was stopped.
    bool FillStatistics();
    double Statistic(const QString& caption) const;
    void CapBalancedSamples(int set);

    IRun* m_run;
    IDataSetEdit* m_edit;
    Runner m_runner;
    int m_response = 0;
    long m_records = 0;
    long m_variables = 0;
    long m_trainingRows = 0;
    long m_recordCount = 0;
    bool m_categorical = false;
    bool m_mergingEnabled = true;
    bool m_discretizationEnabled = true;
    bool m_merging = true;
    std::vector<std::pair<QString, long>> m_classes; // representation, count
    QStringList m_classList;
    int m_selected = -1;
    int m_kind = 3;
    QString m_threshold = QStringLiteral("0");
    double m_thresholdMin = 0.0;
    double m_thresholdMax = 0.0;
    QString m_statisticsCaption;
    std::vector<std::pair<QString, QString>> m_statistics;
    std::vector<std::pair<QString, double>> m_numbers;
};

} // namespace dataprep
