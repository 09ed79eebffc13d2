#pragma once
#include "platform/script/ScriptEngine.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace scoring {

// Why a record gave no output.
namespace failure {
enum Kind : int {
    kNone = 0,
    kWrongCount = 1,    // not as many values as the model has inputs
    kNullSample = 2,    // the model gave no value
    kInvalidSample = 3, // a value is no number, or the model failed on the record
};
} // namespace failure

// "#ERROR: " and the reason of a failure.
inline constexpr const char* kErrorPrefix = "#ERROR: ";
QString FailureMessage(int kind);
QString ErrorText(int kind);

// What one record gave.
struct RecordOutcome {
    QString Output; // the output as text, or the "#ERROR: " text
    int Failure = failure::kNone;
    bool TimedOut = false;
};

// Scores records with a model written as a JavaScript program (a function
// gepModel taking the array of a record's input values). The program is
// loaded into the script engine once and called per record, in batches: the
// record's values are handed to it as an array, never written into script
// text. Runs whose models use user functions get the values as texts (with a
// decimal comma turned into a point); all others get numbers, and a value
// that is no number makes the record an invalid sample without calling the
// model. Each record has the time limit of its own.
class RecordScorer final {
public:
    static constexpr std::chrono::milliseconds kDefaultRecordLimit{2000};

    explicit RecordScorer(std::chrono::milliseconds recordLimit = kDefaultRecordLimit);

    // Loads the model. False with the reason when the program does not load.
    bool Load(const QString& script, int inputCount, bool textValues, QString& error);
    // Numbers in the output are written with this locale's decimal point,
    // without grouping, in their shortest exact form.
    void SetLocale(const QLocale& locale) { m_locale = locale; }
    // Scores a batch of records; out gets one outcome per record. False when
    // the scoring was interrupted: out then holds the outcomes of the first
    // `complete` records only (the records scored before the stop).
    bool Score(const std::vector<QStringList>& records, std::vector<RecordOutcome>& out,
               std::size_t* complete = nullptr);
    // Stops a running batch from any thread; every later batch fails.
    void Interrupt() { m_engine.Interrupt(); }

    // A value as the model gets it: a decimal comma made a point, read by
    // the rule of every record read from outside, the new-run wizard's
    // (blanks around it allowed). False for a missing value ("", "?", "NA",
    // "NaN", ...), an infinity or a number no double holds, and text.
    static bool ParseValue(const QString& text, double& value);
    // A number as the output shows it: the general form in the locale.
    static QString FormatNumber(double value, const QLocale& locale);

private:
    QString FormatResult(const script::ScriptResult& result, RecordOutcome& outcome) const;

    script::ScriptEngine m_engine;
    int m_inputs = 0;
    bool m_textValues = false;
    QLocale m_locale;
    std::vector<double> m_numbers;
    QStringList m_texts;
    std::vector<std::size_t> m_slots;
};

} // namespace scoring
