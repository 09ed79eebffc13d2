/*
 * Saves models as a text file and reads them back. After a header line, each model is a block from
 * "model" to "end", with one key and its blank-separated values per line. The reader walks the
 * file line by line, gives each line to a parser of its own and fills the current model by key.
 * Values have no names of their own, so writer and reader must agree on their order. Failures are
 * thrown as MrvnError: 75 for writing, 53 for a file that does not open, 13 for content that does
 * not parse.
 */
#include "platform/core/runfile/ResultFile.h"

#include "interfaces/MrvnError.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

namespace runfile {

namespace {

constexpr const char* kSource = "ResultFile";

// Seventeen significant digits bring the same double back when read, and to_chars ignores the
// locale, so the decimal point stays a point: 0.1 becomes 0.10000000000000001. The longest such
// text is about 24 characters, well within the buffer. Values that are not finite get the
// spellings that LineParser::Double tests for.
std::string Fixed(double v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

// An empty list writes its key alone, which the reader takes back as an empty list.
template <typename T>
void WriteList(std::ostream& out, const char* key, const std::vector<T>& values)
{
    out << key;
    for (const auto& v : values) {
        if constexpr (std::is_floating_point_v<T>)
            out << ' ' << Fixed(v);
        else
            out << ' ' << v;
    }
    out << '\n';
}

// Reads one line from left to right; each call goes on where the last one stopped. It keeps a
// reference to the line, and its words point into that text, so neither may be used after the next
// getline overwrites it.
class LineParser {
public:
    LineParser(const std::string& line, int lineNumber) : m_line(line), m_lineNumber(lineNumber) {}

    bool AtEnd()
    {
        // Blanks are skipped first, so trailing ones do not make a list loop ask for one more
        // value.
        SkipSpaces();
        return m_pos >= m_line.size();
    }

    // A view into the line: a model's outputs are a million words.
    std::string_view Word()
    {
        // A carriage return counts as a blank, because the file is opened in binary mode and lines
        // ending in CR LF would otherwise keep it in their last word. At the end of the line the
        // word is empty, which the number readers refuse.
        SkipSpaces();
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t' && m_line[m_pos] != '\r')
            ++m_pos;
        return std::string_view(m_line).substr(start, m_pos - start);
    }

    double Double()
    {
        const std::string_view w = Word();
        if (w == "nan")
            return std::nan("");
        if (w == "inf")
            return INFINITY;
        if (w == "-inf")
            return -INFINITY;
        double v = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        // The whole word must be a number: "1.5x" yields 1.5 but stops before the x, and fails. A
        // missing value and one out of range fail too.
        if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size())
            Fail();
        return v;
    }

    long Long()
    {
        const std::string_view w = Word();
        long v = 0;
        // Only plain whole numbers pass: "3.0" stops at the point and a leading plus is not
        // accepted, so both end in Fail.
        const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size())
            Fail();
        return v;
    }

    [[noreturn]] void Fail() const
    {
        throw MrvnError(13, kSource, "The result file is damaged at line " + std::to_string(m_lineNumber) + ".");
    }

private:
    void SkipSpaces()
    {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t' || m_line[m_pos] == '\r'))
            ++m_pos;
    }

    const std::string& m_line;
    int m_lineNumber;
    std::size_t m_pos = 0;
};

} // namespace

void WriteResultFile(const std::string& path, const std::vector<StoredModel>& models)
{
    // Binary mode writes each line end as a single newline on every platform. Whatever the file
    // held before is gone once it is opened.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw MrvnError(75, kSource, "Cannot write the result file: " + path);
    out << kResultFileHeader << '\n';
    for (const auto& m : models) {
        out << "model\n";
        out << "index " << m.Index << '\n';
        out << "generation " << m.Generation << '\n';
        out << "runindex " << m.RunIndex << '\n';
        // The reader takes these six numbers by position, so a change of order has to be made in
        // both functions. The same goes for the other lines with a fixed number of values. A new
        // value under a key of its own is easier to add, since the reader passes over keys it does
        // not know.
        out << "structure " << m.Genes << ' ' << m.Head << ' ' << m.GeneLength << ' ' << m.LinkingFunction << ' '
            << m.EngineKind << ' ' << m.ConstantsPerGene << '\n';
        WriteList(out, "chromosome", m.Chromosome);
        WriteList(out, "constants", m.Constants);
        WriteList(out, "sizes", m.Sizes);
        out << "train " << Fixed(m.TrainFitness) << ' ' << Fixed(m.TrainMaxFitness) << ' ' << Fixed(m.TrainRSquare)
            << ' ' << Fixed(m.TrainAccuracy) << ' ' << Fixed(m.TrainCorreCoeff) << ' ' << Fixed(m.TrainWorkStats) << ' '
            << m.TrainCalcErrors << '\n';
        out << "test " << Fixed(m.TestFitness) << ' ' << Fixed(m.TestMaxFitness) << ' ' << Fixed(m.TestRSquare) << ' '
            << Fixed(m.TestAccuracy) << ' ' << Fixed(m.TestCorreCoeff) << ' ' << Fixed(m.TestWorkStats) << ' '
            << m.TestCalcErrors << '\n';
        out << "confusion " << m.TrainTP << ' ' << m.TrainTN << ' ' << m.TrainFP << ' ' << m.TrainFN << ' ' << m.TestTP
            << ' ' << m.TestTN << ' ' << m.TestFP << ' ' << m.TestFN << '\n';
        out << "threshold " << Fixed(m.RoundingThreshold) << ' ' << Fixed(m.Slope) << ' ' << Fixed(m.Intercept) << '\n';
        out << "target " << Fixed(m.TargetMax) << ' ' << Fixed(m.TargetMin) << ' ' << m.TargetNoOfMaxVals << '\n';
        out << "output " << Fixed(m.TrainAverage) << ' ' << Fixed(m.TrainStdev) << ' ' << Fixed(m.TrainMin) << ' '
            << Fixed(m.TrainMax) << '\n';
        WriteList(out, "results", m.Results);
        out << "end\n";
    }
    // Stream errors stick, so one test at the end covers all the writes above; the flush comes
    // first, because an error such as a full disk may show only when the buffer is written out.
    out.flush();
    if (!out)
        throw MrvnError(75, kSource, "Cannot write the result file: " + path);
}

std::vector<StoredModel> ReadResultFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw MrvnError(53, kSource, "Result file not found: " + path);
    std::string line;
    int lineNumber = 1;
    // Only the start of the header is compared, so the rest of that line may differ.
    if (!std::getline(in, line) || line.rfind("MRVN-RESULTS", 0) != 0)
        throw MrvnError(13, kSource, "Not a result file: " + path);

    std::vector<StoredModel> models;
    StoredModel current;
    bool inModel = false;
    while (std::getline(in, line)) {
        ++lineNumber;
        LineParser p(line, lineNumber);
        if (p.AtEnd())
            continue;
        const std::string_view key = p.Word();
        if (key == "model") {
            if (inModel)
                p.Fail();
            // A fresh object clears what the last model left, including its moved-from lists. No
            // key is required: whatever a block leaves out keeps the default of StoredModel.
            current = StoredModel();
            inModel = true;
            continue;
        }
        // Any key outside a block, even an unknown one, counts as damage; unknown keys are passed
        // over only inside a model.
        if (!inModel)
            p.Fail();
        if (key == "end") {
            // The model joins the result only here, once its block is complete.
            models.push_back(std::move(current));
            inModel = false;
        } else if (key == "index") {
            current.Index = p.Long();
        } else if (key == "generation") {
            current.Generation = p.Long();
        } else if (key == "runindex") {
            current.RunIndex = p.Long();
        } else if (key == "structure") {
            current.Genes = p.Long();
            current.Head = p.Long();
            current.GeneLength = p.Long();
            current.LinkingFunction = p.Long();
            current.EngineKind = p.Long();
            current.ConstantsPerGene = p.Long();
        } else if (key == "chromosome") {
            // Lists run to the end of their line. A key that comes twice in one block appends to
            // its list, whereas a repeated single value replaces the earlier one.
            while (!p.AtEnd())
                current.Chromosome.push_back(static_cast<int>(p.Long()));
        } else if (key == "constants") {
            while (!p.AtEnd())
                current.Constants.push_back(p.Double());
        } else if (key == "sizes") {
            while (!p.AtEnd())
                current.Sizes.push_back(p.Long());
        } else if (key == "results") {
            while (!p.AtEnd())
                current.Results.push_back(p.Double());
        } else if (key == "train" || key == "test") {
            // Both lines have the same layout, so one branch serves them and the key picks the
            // fields. Each value is read in a statement of its own, which fixes the order in which
            // the words are taken.
            const bool train = key == "train";
            (train ? current.TrainFitness : current.TestFitness) = p.Double();
            (train ? current.TrainMaxFitness : current.TestMaxFitness) = p.Double();
            (train ? current.TrainRSquare : current.TestRSquare) = p.Double();
            (train ? current.TrainAccuracy : current.TestAccuracy) = p.Double();
            (train ? current.TrainCorreCoeff : current.TestCorreCoeff) = p.Double();
            (train ? current.TrainWorkStats : current.TestWorkStats) = p.Double();
            (train ? current.TrainCalcErrors : current.TestCalcErrors) = p.Long();
        } else if (key == "confusion") {
            current.TrainTP = p.Long();
            current.TrainTN = p.Long();
            current.TrainFP = p.Long();
            current.TrainFN = p.Long();
            current.TestTP = p.Long();
            current.TestTN = p.Long();
            current.TestFP = p.Long();
            current.TestFN = p.Long();
        } else if (key == "threshold") {
            current.RoundingThreshold = p.Double();
            current.Slope = p.Double();
            current.Intercept = p.Double();
        } else if (key == "target") {
            current.TargetMax = p.Double();
            current.TargetMin = p.Double();
            current.TargetNoOfMaxVals = p.Long();
        } else if (key == "output") {
            current.TrainAverage = p.Double();
            current.TrainStdev = p.Double();
            current.TrainMin = p.Double();
            current.TrainMax = p.Double();
        }
        // Unknown keys belong to later versions: skipped.
    }
    // A file cut off before "end" fails as a whole, and the models already completed are not
    // returned. A file with only a header gives an empty list.
    if (inModel)
        throw MrvnError(13, kSource, "The result file ends inside a model: " + path);
    return models;
}

} // namespace runfile
