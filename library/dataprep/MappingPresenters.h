#pragma once
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class IDataSetEdit;
class IDataSetTransform;
class IRun;
class IRunStatistics;

namespace dataprep {

// The rules of "Category Mapping": the categorical variables one at a time,
// each category with the number it stands for. Changes are kept as pending
// mappings (what the dialog shows) and touch nothing of the run; OK writes
// them all into the run's data in one transaction, Cancel drops them.
class CategoryMappingPresenter {
public:
    struct Row {
        QString Key;
        QString Representation;
        double Mapping = 0.0;
        long Count = 0;
        QString Percentage;
        QString Pasted; // the pasted text the Mapping cell shows, until the variable is shown again
    };
    struct Pending {
        int Column = 0;
        QString Representation;
        double Value = 0.0;
    };

    // What the user is told when the writing of OK was stopped.
    static QString MappingStoppedMessage();

    explicit CategoryMappingPresenter(IRun* run);
    ~CategoryMappingPresenter();
    // Reads the categorical variables; false with the message when the run
    // has none.
    bool Init(QString& message);
    // How OK's writing runs: given the work (which tells the share done and
    // asks whether to go on), it answers the work's result. The dialog runs
    // it off the window's thread behind a wait form; by default it runs
    // here and now.
    using Work = std::function<long(const std::function<void(double)>&, const std::function<bool()>&)>;
    using Runner = std::function<long(const Work&)>;
    void SetRunner(Runner runner) { m_runner = std::move(runner); }

    long Records() const { return m_records; }
    long Variables() const { return m_variables; }
    int VariableCount() const { return static_cast<int>(m_columns.size()); }
    int Position() const { return m_position; }
    // Shows variable k (1 .. VariableCount); out-of-range positions are
    // brought into range.
    void ShowVariable(int k);
    QString Name() const { return m_name; }
    const std::vector<Row>& Rows() const { return m_rows; }
    // The Mapping cell of a row: whole numbers with one decimal (2.0); a
    // pasted line as it was pasted.
    QString MappingText(int row) const;

    // A typed mapping; false when it is not a number (refused without a
    // message) or, with the message, when it cannot be applied.
    bool EditMapping(int row, const QString& text, QString& message);
    void SetCategoryMapping(int row, double value);
    void Default();
    QString CopyText() const;
    // Lines of numbers, one per row from the first; the number of rows taken.
    int Paste(const QString& text, QString& message);
    // The changes not written yet, each category once, in the order of
    // their first change.
    const std::vector<Pending>& PendingMappings() const { return m_pending; }
    // Writes the pending mappings into the run's data in one transaction,
    // the records written and the data sets read back through the runner
    // (off the window's thread, behind a wait form) when the run can split
    // the work. False with the message when the response's mapping is
    // refused (the last variable is shown then) or when the writing was
    // stopped (Stopped; the run and its file are as they were and the
    // mappings still pending); raises what the writing failed with (the
    // mappings then still pending).
    bool Ok(QString& message);
    // Whether the last OK was stopped.
    bool Stopped() const { return m_stopped; }
    // Drops the pending mappings: nothing is written.
    void Cancel();
    QString HelpContext() const;

private:
    // The number a category stands for with the pending mappings.
    double MappingOf(int column, const QString& representation, double written) const;
    // Writes the pending mappings through the run's own thread, inside a
    // data edit kept with all of them or with none.
    void WriteInEdit();

    IRun* m_run;
    IDataSetEdit* m_edit;
    Runner m_runner;
    std::vector<Pending> m_pending;
    bool m_stopped = false;
    long m_records = 0;
    long m_variables = 0;
    int m_response = 0;
    std::vector<int> m_columns;
    int m_position = 0;
    QString m_name;
    std::vector<Row> m_rows;
};

// The rules of "Missing Values Mapping": the variables with missing values
// one at a time, each text that stood for a missing value with what replaces
// it: a number, or a statistic of the variable. Changes are set at once and
// kept as pending mappings, which OK applies and keeps in one transaction.
class MissingMappingPresenter {
public:
    struct Row {
        QString Representation;
        long Count = 0;
        long Type = 0;
        double Value = 0.0;
    };
    struct Pending {
        int Column = 0;
        QString Representation;
        double Value = 0.0;
        long Type = 0;
    };

    // Mapping types with their names in copied tables and in the drop-downs.
    static QString MappingTypeName(long type);
    static QString ChoiceName(long type);
    // The drop-down's choices (type codes in order) for a variable.
    static std::vector<long> Choices(bool categorical);

    // The figures of a variable the statistics grid and the statistic
    // mappings take: a numeric variable's of its values as they were
    // brought in (IRunStatistics::GetColumnFigures), a categorical one's of
    // the training set (its centroid and medoid as the data set works them
    // out) and its majority class.
    struct Figures {
        double Minimum = 0.0;
        double Maximum = 0.0;
        double Average = 0.0;
        double Median = 0.0;
        double Midrange = 0.0;
        double MajorityClass = 0.0;
    };

    // What the user is told when the statistics were stopped.
    static QString StoppedMessage();
    // What the user is told when the mapping of OK was stopped.
    static QString MappingStoppedMessage();

    explicit MissingMappingPresenter(IRun* run);
    ~MissingMappingPresenter();
    // Works out the figures of every variable with missing values, once,
    // through the runner, then begins the data edit and shows the first
    // variable. False when the runner's work was stopped: nothing was begun,
    // the run is as it was, and the dialog cannot be shown.
    bool Init();
    // How the figures are worked out: given the work (which tells the share
    // done and asks whether to go on), it answers the work's result. The
    // dialog runs it off the window's thread behind a wait form; by default
    // it runs here and now.
    using Work = std::function<long(const std::function<void(double)>&, const std::function<bool()>&)>;
    using Runner = std::function<long(const Work&)>;
    void SetRunner(Runner runner) { m_runner = std::move(runner); }
    // The figures of a variable (a column with missing values), once Init
    // has worked them out.
    const Figures& FiguresOf(int column) const;

    long Records() const { return m_records; }
    long Variables() const { return m_variables; }
    int VariableCount() const { return static_cast<int>(m_columns.size()); }
    int Position() const { return m_position; }
    void ShowVariable(int k);
    int Column() const { return m_column; }
    bool Categorical() const { return m_categorical; }
    long MissingCount() const { return m_missing; }
    const std::vector<Row>& Rows() const { return m_rows; }
    // The statistics grid, the figures in the general form.
    QString StatisticsCaption() const { return m_caption; }
    const std::vector<std::pair<QString, QString>>& Statistics() const { return m_statistics; }
    const std::vector<Pending>& PendingMappings() const { return m_pending; }

    // A row's value may be typed only while its type is "User Defined".
    bool CanEditValue(int row) const;
    // A row's value as the table shows it, in the general form.
    QString ShownValue(int row) const;
    bool ChangeType(int row, long type, QString& message);
    bool EditValue(int row, const QString& text, QString& message);
    void Default();
    void Update();
    QString CopyText() const;
    QString StatisticsText() const;
    int Paste(const QString& text, QString& message);
    // Applies the pending mappings and keeps the edit, in one transaction;
    // the records that miss values are written and the data sets read back
    // through the runner (off the window's thread, behind a wait form) when
    // the run can split the work. False with the message when it was stopped
    // (Stopped; the run and its file are as they were and the edit is
    // closed: the dialog is done); raises what the writing failed with (the
    // mappings then still pending in the dialog's edit).
    bool Ok(QString& message);
    // Whether the last OK was stopped.
    bool Stopped() const { return m_stopped; }
    void Cancel();
    QString HelpContext() const;

private:
    double TypeValue(long type) const;
    void AddPending(const QString& representation, double value, long type);
    void FillStatistics();
    // Works out m_figures through the runner; false when stopped.
    bool WorkOutFigures();
    // Begins the dialog's edit again with the pending mappings set in it.
    void ReopenEdit();

    IRun* m_run;
    IDataSetEdit* m_edit;
    IDataSetTransform* m_transform;
    // Null for a run that tells its column statistics one by one only.
    IRunStatistics* m_runStatistics;
    Runner m_runner;
    std::map<int, Figures> m_figures;
    bool m_open = false;
    bool m_stopped = false;
    long m_records = 0;
    long m_variables = 0;
    std::vector<int> m_columns;
    int m_position = 0;
    int m_column = -1;
    bool m_categorical = false;
    long m_missing = 0;
    std::vector<Row> m_rows;
    std::vector<Pending> m_pending;
    QString m_caption;
    std::vector<std::pair<QString, QString>> m_statistics;
};

} // namespace dataprep
