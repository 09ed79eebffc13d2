#pragma once
#include "platform/wizard/DataImporter.h"
#include "platform/wizard/RunFileWriter.h"

#include <QString>

#include <functional>

namespace wizard {

enum class ValidationChoice {
    None,
    SecondFile,
    Share
};

// The state behind the new-run wizard's pages: the data file as read, the
// user's choices, and the making of the run file. Every check raises
// MrvnError with a message for the user, running out of memory included.
class NewRunBuilder final {
public:
    void LoadFile(const QString& path, const ReadOptions& options = {});
    bool HasData() const { return !m_path.isEmpty(); }
    const RawTable& Table() const { return m_table; }
    const std::vector<ColumnSummary>& Columns() const { return m_columns; }
    QString DataPath() const { return m_path; }

    ImportChoices Choices;
    ValidationChoice Validation = ValidationChoice::None;
    QString ValidationPath;
    double ValidationShare = 0.2; // of the records, for ValidationChoice::Share
    // Time series: the window (embedding dimension, delay time) and the
    // values held back for testing predictions; 0 and -1 for the defaults.
    int Embedding = 0;
    int Delay = 1;
    int Predictions = -1;

    // Told now and then how much of a step is done (0 to 1); answering false
    // stops it, which then raises MrvnError (a Cancelled number of the
    // importer, the reader or the writer). Called on the working thread.
    using Progress = std::function<bool(double)>;

    // Imports the training data with the current choices (checks the response).
    ImportedData ImportTraining(const Progress& progress = {}) const;
    // Imports everything the run file will hold.
    NewRunData Prepare(const Progress& progress = {}) const;
    // Writes the run file from the category's default run in templateFolder.
    void Create(const QString& templateFolder, const QString& targetPath, const Progress& progress = {}) const;

private:
    NewRunData PrepareData(const Progress& progress) const;

    QString m_path;
    RawTable m_table;
    std::vector<ColumnSummary> m_columns;
};

} // namespace wizard
