#pragma once
#include <QString>

#include "interfaces/RunParameter.h"

#include <optional>

#include <functional>
#include <vector>

class IRun;

namespace dataprep {

// The rules of the partition dialog ("Dataset Partitioning"): the sizes of
// the training and validation sets, typed as counts or percentages or set
// with the slider, the partition method, the suggested and the original
// split, and OK, which has the data library re-split the run's working file.
// No widgets: the dialog shows what this holds and passes the user's steps.
class PartitionPresenter {
public:
    enum Method : long {
        Partitions = 0,
        RandomShuffle = 1,
        OddsEvens = 2
    };

    // Reads the run's current partition. The run must outlive the presenter.
    explicit PartitionPresenter(IRun* run);

    // What the dialog shows.
    long Records() const { return m_max; }
    long Variables() const { return m_variables; }
    bool ShowsClasses() const { return m_showsClasses; }
    QString NegativeText() const { return m_negativeText; }
    QString PositiveText() const { return m_positiveText; }
    long NegativeCount() const { return m_negative; }
    long PositiveCount() const { return m_positive; }
    long MethodCode() const { return m_method; }
    bool SizeEnabled() const { return m_sizeEnabled; }
    bool Percentages() const { return m_percentages; }
    bool DefaultEnabled() const { return m_defaultEnabled; }
    long SliderValue() const { return m_value; }
    long SliderMax() const { return m_max; }
    QString TrainingText() const { return m_training; }
    QString ValidationText() const { return m_validation; }
    QString TrainingAlternate() const { return m_trainingAlternate; }
    QString ValidationAlternate() const { return m_validationAlternate; }

    // The user's steps.
    void SetSliderValue(long value);
    void SetMethod(long method);
    void SetPercentages(bool on);
    // Text typed into the training (1) or validation (2) box.
    void TypeText(int box, const QString& text);
    // Enter in the training box: at least 2 records.
    void EnterTraining();
    void Default();
    void Original();
    // Carries out the split. False with `message` set when the dialog stays
    // open (message empty: nothing happens, as for a box that is not a number).
    // The choices made in the dialog (method, percentages, Default's
    // mini-batch settings) are stored as they are made; a split that is
    // stopped, fails or is refused puts back the settings the dialog found,
    // so that nothing has changed, and a split that is done stores them all.
    bool Ok(QString& message);
    // How the split itself runs: given the work (which reports its share done
    // and asks whether to go on), it answers the work's result. The dialog
    // runs it off the window's thread behind a wait form; by default it runs
    // here and now.
    using Work = std::function<long(const std::function<void(double)>&, const std::function<bool()>&)>;
    using Runner = std::function<long(const Work&)>;
    void SetRunner(Runner runner) { m_runner = std::move(runner); }
    // How the run's data sets are read again once the split is committed;
    // by default off the window's thread without a form.
    using Reader = std::function<void(IRun* run)>;
    void SetReader(Reader reader) { m_reader = std::move(reader); }

    // Results read after OK.
    bool Normalized() const { return m_normalized; }
    bool UseMiniBatch() const { return m_useMiniBatch; }
    long BatchSize() const { return m_batchSize; }
    QString HelpContext() const;

    // The message for a training response left constant (or with one class).
    static QString ConstantResponseMessage(long problemCategory);
    // The samples count of a set after a split: s the row selection, n the
    // new samples count, before the count before the split, minority the
    // record count of the set's smaller class. `selection` may be reset to 0.
    static long AdjustedSamples(long& selection, long n, long before, long minority);

private:
    void AfterSlider();
    void CalculatePercentages();
    void KeyUp(int box);
    double BoxValue(const QString& text, bool* ok = nullptr) const;
    void AdjustSampling(int set, long before);
    // A choice of the dialog, stored at once and remembered with the
    // setting it replaced.
    void Choose(const char* key, long value, bool add);
    // The run's setting, or the choice made for it.
    long Setting(const char* key, long fallback) const;
    void ApplyChoices();
    void RestoreFoundSettings();

    struct Choice {
        const char* Key;
        long Value;
        bool Add;                          // added when the run lacks it (else only a present key changes)
        std::optional<RunParameter> Found; // the setting the dialog found; none when the run lacked it
    };
    std::vector<Choice> m_choices;

    IRun* m_run;
    Runner m_runner;
    Reader m_reader;
    long m_variables = 0;
    long m_max = 0;
    long m_value = 0;
    long m_method = OddsEvens;
    long m_negative = 0;
    long m_positive = 0;
    bool m_showsClasses = false;
    bool m_sizeEnabled = true;
    bool m_percentages = false;
    bool m_defaultEnabled = true;
    bool m_normalized = false;
    bool m_useMiniBatch = false;
    long m_batchSize = 0;
    QString m_negativeText;
    QString m_positiveText;
    QString m_training;
    QString m_validation;
    QString m_trainingAlternate;
    QString m_validationAlternate;
};

} // namespace dataprep
