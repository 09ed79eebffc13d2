#pragma once
#include <QObject>
#include <QString>

namespace results {

// The run's stored logistic-regression analysis, as the other panels reach it
// by class name (settings::AnalysisHelper::LogisticRegressionClass): the
// quantile tables kept in the run file for its models. The analysis window
// itself (LogisticAnalysisWindow) computes its views afresh from the current
// model each time it opens.
class LogisticRegressionViews final : public QObject {
    Q_OBJECT
public:
    explicit LogisticRegressionViews(QObject* parent = nullptr);

    // Empties the stored quantile tables of the run file at `path` (the
    // run's working file), which no longer match its models. False when the
    // file cannot be opened or written; a file without the tables, or with
    // the tables empty, has nothing to remove, is left unwritten and answers
    // true.
    Q_INVOKABLE bool RemoveAnalysis(const QString& path);
};

} // namespace results
