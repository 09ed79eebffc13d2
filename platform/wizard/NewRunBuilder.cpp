/*
 * Takes a data file through reading, import and the making of a run. LoadFile must succeed first,
 * as it fills the raw table and the path that the other steps start from; the public choices may
 * change between calls, since each import works from the raw table anew. Create prepares the data,
 * picks the default run that fits them and hands both to RunFileWriter. The steps share one
 * progress bar by giving each a part of it.
 */
#include "platform/wizard/NewRunBuilder.h"

#include "interfaces/MrvnError.h"
#include "platform/wizard/TemplateFile.h"

#include <QDir>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace wizard {

namespace {

const char* const kSource = "MRVN5RunWizard.NewRun";

// Runs a step of the wizard; running out of memory is a message like any
// other fault of the data, never the end of the program.
template <typename Step>
auto Guarded(Step&& step) -> decltype(step())
{
    // Memory errors are the ones translated here; a MrvnError passes through with its own number,
    // so a cancelled step stays recognisable and guards may be nested, as Create does with
    // ImportTraining's.
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw MrvnError(5405, kSource,
                        "There is not enough memory for this data. Close other programs, or use a smaller file or "
                        "fewer variables.");
    } catch (const std::length_error&) {
        throw MrvnError(5405, kSource, "The data are too large to be held in memory.");
    }
}

// The part of a step's progress from `from` to `to`.
NewRunBuilder::Progress Part(const NewRunBuilder::Progress& progress, double from, double to)
{
    // An empty function stays empty, so the step that receives it can still see that nobody
    // listens.
    if (!progress)
        return {};
    // Parts can be nested. With a second file, Create gives the preparation 0 to 0.2 and
    // PrepareData gives the training import 0 to 0.4 of that, so the import half done shows as 0.2
    // * 0.2 = 0.04.
    return [progress, from, to](double share) { return progress(from + (to - from) * share); };
}

} // namespace

void NewRunBuilder::LoadFile(const QString& path, const ReadOptions& options)
{
    // The path is what HasData looks at. It is emptied before the reading and set after it, so a
    // file that fails to load leaves the builder without data and not with the old path beside a
    // new table.
    m_path.clear();
    m_columns.clear();
    m_table = RawTable(); // the old file's memory goes before the new one is read
    Guarded([&] {
        m_table = DataFileReader::Read(path, options);
        m_columns = DataImporter::Describe(m_table);
    });
    m_path = path;
}

ImportedData NewRunBuilder::ImportTraining(const Progress& progress) const
{
    if (!HasData())
        throw MrvnError(5401, kSource, "Choose a data file first.");
    return Guarded([&] {
        ImportedData data = DataImporter::Import(m_table, Choices, progress);
        // With an Embedding of 0 nothing is checked here, as the writer then chooses a window
        // itself. A window the user set is refused with a message, because the writer would
        // quietly replace one that leaves fewer than two records by its default.
        if (Choices.Category == ProblemCategory::kTimeSeries && Embedding > 0) {
            const int n = data.Rows;
            const runfile::TimeSeriesWindow window{
                Embedding, Delay, Predictions >= 0 ? Predictions : RunFileWriter::DefaultWindow(n).Held};
            if (!window.IsValid() || window.Records(n) <= 1)
                throw MrvnError(5406, kSource,
                                QStringLiteral("An embedding dimension of %1 and a delay time of %2 leave %3 "
                                               "training records of the %4 values of the series; at least two are "
                                               "needed: choose smaller ones.")
                                    .arg(Embedding)
                                    .arg(Delay)
                                    .arg(std::max<std::int64_t>(0, window.Records(n)))
                                    .arg(n)
                                    .toStdString());
        }
        return data;
    });
}

NewRunData NewRunBuilder::Prepare(const Progress& progress) const
{
    return Guarded([&] { return PrepareData(progress); });
}

NewRunData NewRunBuilder::PrepareData(const Progress& progress) const
{
    NewRunData run;
    run.Embedding = Embedding;
    run.Delay = Delay;
    run.Predictions = Predictions;
    run.Category = Choices.Category;
    run.TrainingSource = m_path;
    const bool secondFile = Validation == ValidationChoice::SecondFile;
    // The second file's reading, or the split, takes the last part of the bar.
    const double imported = secondFile ? 0.4 : Validation == ValidationChoice::Share ? 0.7 : 1.0;
    // The training data are imported before the choice of validation is looked at, since both the
    // split and the second file need them.
    ImportedData data = ImportTraining(Part(progress, 0.0, imported));
    switch (Validation) {
    case ValidationChoice::None: run.Training = std::move(data); break;
    case ValidationChoice::Share: {
        if (Choices.Category == ProblemCategory::kTimeSeries)
            throw MrvnError(5402, kSource,
                            "A time series is not split into records: choose no validation set or a second file.");
        auto [training, validation] = DataImporter::Split(data, ValidationShare, 1, Part(progress, imported, 1.0));
        run.Training = std::move(training);
        run.Validation = std::move(validation);
        break;
    }
    case ValidationChoice::SecondFile: {
        if (ValidationPath.isEmpty())
            throw MrvnError(5403, kSource, "Choose the file of the validation set.");
        ReadOptions options;
        // The second file is read with the separator, decimal point and header setting found in
        // the first, so that the same text gives the same columns and numbers in both.
        options.Separator = m_table.Separator;
        options.DecimalPoint = m_table.DecimalPoint;
        options.HasHeader = m_table.HasHeader;
        options.Progress = Part(progress, imported, 1.0);
        const RawTable second = DataFileReader::Read(ValidationPath, options);
        // Columns are matched by position from here on, so a different number of them is refused
        // before the import.
        if (second.Labels.size() != m_table.Labels.size())
            throw MrvnError(5404, kSource,
                            QStringLiteral("The validation file has %1 columns where the data file has %2.")
                                .arg(second.Labels.size())
                                .arg(m_table.Labels.size())
                                .toStdString());
        // The training data serve as the model for the second import, so they may be moved into
        // the run only after it.
        run.Validation = DataImporter::ImportLike(second, Choices, data);
        run.ValidationSource = ValidationPath;
        run.Training = std::move(data);
        break;
    }
    }
    return run;
}

void NewRunBuilder::Create(const QString& templateFolder, const QString& targetPath, const Progress& progress) const
{
    // Importing takes about a fifth of the time, writing the rest.
    constexpr double kImported = 0.2;
    Guarded([&] {
        // The preparation comes first because the choice of the default run needs the number of
        // variables and the category.
        const NewRunData run = PrepareData(Part(progress, 0.0, kImported));
        TemplateFile templates;
        templates.SetFolder(templateFolder);
        RunFileWriter::Create(templates.GetTemplatePath(run.Training.TerminalCount(), static_cast<int>(run.Category)),
                              targetPath, run, Part(progress, kImported, 1.0));
    });
}

} // namespace wizard
