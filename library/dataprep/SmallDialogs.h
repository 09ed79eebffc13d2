#pragma once
#include <QString>

class IRun;

namespace dataprep {

// The rules of the normalisation dialog ("Data Normalization"): the type of
// normalisation and the new range of "Min/Max Normalization"; OK stores them
// in the run and saves it to its working file, for the data library.
class NormalizationPresenter {
public:
    enum Type : long {
        None = 0,
        Standardization = 1,
        ZeroOne = 2,
        MinMax = 3
    };

    explicit NormalizationPresenter(IRun* run);

    long NormalizationType() const { return m_type; }
    void SetType(long type);
    bool RangeEnabled() const { return m_type == MinMax; }
    QString MinText() const { return m_min; }
    QString MaxText() const { return m_max; }
    void SetMinText(const QString& text) { m_min = text; }
    void SetMaxText(const QString& text) { m_max = text; }
    // 1 unless the run is a classification or logistic-regression run.
    long IncludeResponse() const;
    double NewMin() const;
    double NewMax() const;
    // Checks the choice and stores it; false with the message to show.
    bool Ok(QString& message);
    QString HelpContext() const;

private:
    IRun* m_run;
    long m_type = Standardization;
    QString m_min;
    QString m_max;
};

// The rules of the change-data-set dialog: which data set is replaced or
// added (1 training, 2 validation, 100 the original data) and from which kind
// of source (0 text file, 1 workbook or database, 2 run file), remembered per
// user in the section "ChangeDataSet".
class ChangeDataSetPresenter {
public:
    enum DataSet : long {
        Training = 1,
        Validation = 2,
        Original = 100
    };
    enum Source : long {
        TextFile = 0,
        ExcelAndDatabases = 1,
        RunFile = 2
    };

    explicit ChangeDataSetPresenter(IRun* run);

    QString Caption() const { return m_caption; }
    bool TimeSeries() const { return m_timeSeries; }
    QString TrainingCaption() const
    {
        return m_timeSeries ? QStringLiteral("Time Series") : QStringLiteral("Training");
    }
    long WhatDataSet() const { return m_dataSet; }
    long DataSourceType() const { return m_source; }
    void SetDataSet(long code);
    void SetSource(long code);
    QString HelpContext() const;

private:
    IRun* m_run;
    QString m_caption;
    bool m_timeSeries = false;
    long m_dataSet = Training;
    long m_source = TextFile;
};

} // namespace dataprep
