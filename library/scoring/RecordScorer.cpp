/*
 * Scores records by calling a JavaScript model through the script engine. Load prepares the engine
 * and fixes the input count and the value mode that Score relies on, so it has to succeed first.
 * Score tests each record, packs the accepted ones into one flat row buffer and sends that buffer
 * in as few calls as the engine allows. m_slots leads each answer back to its record, and
 * FormatResult turns the answer into output text or an error text.
 */
#include "library/scoring/RecordScorer.h"
#include "platform/automation/NumberCell.h"
#include "platform/automation/NumberText.h"

#include <cmath>
#include <string_view>

namespace scoring {

namespace {
// Calls the model for one record; the record is also the global `terminals`,
// which user functions of older runs read.
const char* const kRecordFunction = "mrvnScoreRecord";
const char* const kWrapper = "var terminals = [];\n"
                             "function mrvnScoreRecord(record) { terminals = record; return gepModel(record); }\n";
} // namespace

// An unlisted kind, kNone included, gives a null string, so ErrorText(0) is the bare prefix.
QString FailureMessage(int kind)
{
    switch (kind) {
    case failure::kWrongCount: return QStringLiteral("INVALID NUMBER OF INDEPENDENT VARIABLES");
    case failure::kNullSample: return QStringLiteral("NULL SAMPLE");
    case failure::kInvalidSample: return QStringLiteral("INVALID SAMPLE");
    default: return QString();
    }
}

QString ErrorText(int kind) { return QLatin1String(kErrorPrefix) + FailureMessage(kind); }

RecordScorer::RecordScorer(std::chrono::milliseconds recordLimit) : m_engine(recordLimit) {}

// The input count and value mode change even when loading fails; error is written only on failure.
bool RecordScorer::Load(const QString& script, int inputCount, bool textValues, QString& error)
{
    m_inputs = inputCount;
    m_textValues = textValues;
    m_engine.Reset();
    QString code = script;
    code.remove(QStringLiteral("var terminals = new Array();"));
    const script::ScriptResult loaded = m_engine.AddCode(QLatin1String(kWrapper) + code);
    if (!loaded.Ok) {
        error = loaded.Description.isEmpty() ? loaded.Error : loaded.Description;
        return false;
    }
    // typeof on an undeclared name yields "undefined" instead of throwing, so a script that loads
    // without gepModel is caught here once rather than on each record.
    const script::ScriptResult defined = m_engine.Evaluate(QStringLiteral("typeof gepModel"));
    if (!defined.Ok || defined.Text != QLatin1String("function")) {
        error = QStringLiteral("The model program defines no function gepModel.");
        return false;
    }
    return true;
}

// The comma is always read as a decimal sign: "1,234" becomes 1.234. On false, value keeps what it
// held.
bool RecordScorer::ParseValue(const QString& text, double& value)
{
    QByteArray bytes = text.trimmed().toUtf8();
    bytes.replace(',', '.');
    double read = 0.0;
    if (automation::cells::Classify(std::string_view(bytes.constData(), std::size_t(bytes.size())), '.', read)
        != automation::cells::CellKind::Number)
        return false;
    value = read;
    return true;
}

QString RecordScorer::FormatNumber(double value, const QLocale& locale)
{
    return automation::NumberText::FormatGeneral(value, locale);
}

// Sets Failure and TimedOut only when something went wrong and never clears them, so the outcome
// passed in must be a fresh one, as Score provides.
QString RecordScorer::FormatResult(const script::ScriptResult& result, RecordOutcome& outcome) const
{
    if (!result.Ok) {
        outcome.Failure = failure::kInvalidSample;
        outcome.TimedOut = result.TimedOut || result.ErrorNumber == script::errors::kTimedOut;
        return ErrorText(outcome.Failure);
    }
    switch (result.Kind) {
    case script::ValueKind::Empty: outcome.Failure = failure::kNullSample; return ErrorText(outcome.Failure);
    case script::ValueKind::Number: return FormatNumber(result.Number, m_locale);
    case script::ValueKind::Boolean: return result.Number != 0 ? QStringLiteral("1") : QStringLiteral("0");
    default: return result.Text.trimmed();
    }
}

bool RecordScorer::Score(const std::vector<QStringList>& records, std::vector<RecordOutcome>& out,
                         std::size_t* complete)
{
    out.assign(records.size(), RecordOutcome());
    m_numbers.clear();
    m_texts.clear();
    m_slots.clear();
    const auto width = static_cast<std::size_t>(m_inputs);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const QStringList& values = records[r];
        // With an input count of zero or less every record ends here, so no row of width zero is
        // ever packed.
        if (values.size() != m_inputs || m_inputs <= 0) {
            out[r].Failure = failure::kWrongCount;
            out[r].Output = ErrorText(out[r].Failure);
            continue;
        }
        bool ok = true;
        // Text mode packs values untested; a bad one can only show in what the model returns.
        if (m_textValues) {
            for (const QString& v : values) {
                QString t = v.trimmed();
                t.replace(u',', u'.');
                m_texts.append(t);
            }
        } else {
            const std::size_t start = m_numbers.size();
            for (const QString& v : values) {
                double d = 0;
                if (!ParseValue(v, d)) {
                    ok = false;
                    break;
                }
                m_numbers.push_back(d);
            }
            // Rows must stay whole, as the engine cuts the buffer by width. With three inputs and
            // six numbers packed, a bad third value leaves eight; going back to six keeps the next
            // record aligned.
            if (!ok)
                m_numbers.resize(start);
        }
        if (!ok) {
            out[r].Failure = failure::kInvalidSample;
            out[r].Output = ErrorText(out[r].Failure);
            continue;
        }
        // With records 0, 1 and 2, and 1 rejected, the slots are {0, 2}: the second answer goes to
        // out[2].
        m_slots.push_back(r);
    }
    // The helper may have to be ended on a record (a built-in call that does
    // not give way at the time limit): that record fails, and the records
    // after it are sent again.
    std::size_t done = 0;
    // The records before the first one the model has not answered.
    const auto completed = [&] { return done < m_slots.size() ? m_slots[done] : records.size(); };
    while (done < m_slots.size()) {
        // Each pass sends the rows not yet answered: with width 3 and done at 4, the data starts
        // at value 12.
        const std::size_t count = m_slots.size() - done;
        std::vector<script::ScriptResult> results =
            m_textValues ? m_engine.CallRows(
                QLatin1String(kRecordFunction), width,
                m_texts.mid(static_cast<qsizetype>(done * width), static_cast<qsizetype>(count * width)))
                         : m_engine.CallRows(QLatin1String(kRecordFunction), width,
                                             std::span<const double>(m_numbers).subspan(done * width, count * width));
        const bool interrupted = m_engine.Interrupted();
        // No answers and no interruption means no progress; going on would repeat the same call
        // forever.
        if (results.empty() && !interrupted) {
            // The count reaches to the first unanswered record and takes in rejected ones before
            // it: with slots {0, 2} and one answer it is 2.
            if (complete)
                *complete = completed();
            return false;
        }
        for (const script::ScriptResult& result : results) {
            // A stop ends the answers: the records before it keep theirs.
            if (interrupted && !result.Ok && result.ErrorNumber == script::errors::kStopped)
                break;
            RecordOutcome& o = out[m_slots[done]];
            o.Output = FormatResult(result, o);
            ++done;
            if (done == m_slots.size())
                break;
        }
        // An interruption returns false even if it came after the last answer; complete then
        // equals the number of records.
        if (interrupted) {
            if (complete)
                *complete = completed();
            return false;
        }
    }
    if (complete)
        *complete = records.size();
    return true;
}

} // namespace scoring
