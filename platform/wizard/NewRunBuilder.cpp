#include "platform/wizard/NewRunBuilder.h"

#include "interfaces/MrvnError.h"
#include "platform/wizard/TemplateFile.h"

#include <QDir>

namespace wizard {

void NewRunBuilder::LoadFile(const QString& path, const ReadOptions& options)
{
    m_path.clear();
    m_columns.clear();
    m_table = DataFileReader::Read(path, options);
    m_columns = DataImporter::Describe(m_table);
    m_path = path;
}

ImportedData NewRunBuilder::ImportTraining() const
{
    if (!HasData())
        throw MrvnError(5401, "MRVN5RunWizard.NewRun", "Choose a data file first.");
    return DataImporter::Import(m_table, Choices);
}

NewRunData NewRunBuilder::Prepare() const
{
    NewRunData run;
    run.Category = Choices.Category;
    run.TrainingSource = m_path;
    ImportedData data = ImportTraining();
    switch (Validation) {
    case ValidationChoice::None:
        run.Training = std::move(data);
        break;
    case ValidationChoice::Share: {
        if (Choices.Category == ProblemCategory::TimeSeries)
            throw MrvnError(5402, "MRVN5RunWizard.NewRun",
                            "A time series is not split into records: choose no validation set or a second file.");
        auto [training, validation] = DataImporter::Split(data, ValidationShare);
        run.Training = std::move(training);
        run.Validation = std::move(validation);
        break;
    }
    case ValidationChoice::SecondFile: {
        if (ValidationPath.isEmpty())
            throw MrvnError(5403, "MRVN5RunWizard.NewRun", "Choose the file of the validation set.");
        ReadOptions options;
        options.Separator = m_table.Separator;
        options.DecimalPoint = m_table.DecimalPoint;
        options.HasHeader = m_table.HasHeader;
        const RawTable second = DataFileReader::Read(ValidationPath, options);
        if (second.Labels.size() != m_table.Labels.size())
            throw MrvnError(5404, "MRVN5RunWizard.NewRun",
                            QStringLiteral("The validation file has %1 columns where the data file has %2.")
                                .arg(second.Labels.size()).arg(m_table.Labels.size()).toStdString());
        run.Validation = DataImporter::ImportLike(second, Choices, data);
        run.ValidationSource = ValidationPath;
        run.Training = std::move(data);
        break;
    }
    }
    return run;
}

void NewRunBuilder::Create(const QString& templateFolder, const QString& targetPath) const
{
    const NewRunData run = Prepare();
    TemplateFile templates;
    templates.SetFolder(templateFolder);
    RunFileWriter::Create(templates.GetTemplatePath(run.Training.TerminalCount(), static_cast<int>(run.Category)),
                          targetPath, run);
}

} // namespace wizard
