// Every sample run deployed to workbooks through the run's own data and the
// engine, then recalculated by LibreOffice Calc: all the workbooks are
// converted in one headless invocation (a throwaway profile that makes it
// recalculate every formula on load), and every formula cell's value is
// compared with ours and with the engine's statistics. One workbook goes in
// with deliberately wrong cached values, to show they are recomputed.
#include "library/model/ModelFixture.h"

#include "interfaces/IModel.h"
#include "library/deploy/DeploymentModelHelper.h"
#include "library/deploy/RunDeploymentSource.h"
#include "library/deploy/WorkbookBuilder.h"
#include "library/foundation/PromptRecorder.h"
#include "library/runner/StatsCalculations.h"
#include "platform/excel/FormulaEvaluator.h"
#include "platform/excel/WorkbookWriter.h"

#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <pugixml.hpp>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <map>

using namespace modeltest;
using namespace deploy;

namespace {

// One workbook as LibreOffice saw it: sheet -> (row, column) -> value text
// or number, and whether a Basic module "Model" came with it.
struct OdsBook {
    struct Cell {
        bool number = false;
        double value = 0;
        std::string text;
    };
    std::map<std::string, std::map<std::pair<int, int>, Cell>> sheets;
    bool hasModelModule = false;
};

std::string ReadMember(GsfInfile* zip, std::initializer_list<const char*> path)
{
    GsfInput* member = nullptr;
    GsfInfile* dir = zip;
    std::vector<GsfInput*> opened;
    for (const char* name : path) {
        member = gsf_infile_child_by_name(dir, name);
        if (!member)
            break;
        opened.push_back(member);
        dir = GSF_IS_INFILE(member) ? GSF_INFILE(member) : nullptr;
        if (!dir && name != *(path.end() - 1)) {
            member = nullptr;
            break;
        }
    }
    std::string text;
    if (member) {
        const gsf_off_t size = gsf_input_size(member);
        text.resize(static_cast<std::size_t>(size));
        if (size > 0 && !gsf_input_read(member, static_cast<size_t>(size), reinterpret_cast<guint8*>(text.data())))
            text.clear();
    }
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        g_object_unref(*it);
    return text;
}

bool ReadOds(const QString& path, OdsBook& book)
{
    gsf_init();
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.toUtf8().constData(), &err);
    if (!input)
        return false;
    GsfInfile* zip = gsf_infile_zip_new(input, &err);
    g_object_unref(input);
    if (!zip)
        return false;
    const std::string content = ReadMember(zip, {"content.xml"});
    // The code modules come in as a Basic library (named after the project).
    if (GsfInput* basic = gsf_infile_child_by_name(zip, "Basic")) {
        if (GSF_IS_INFILE(basic)) {
            for (int i = 0; i < gsf_infile_num_children(GSF_INFILE(basic)); ++i) {
                const char* library = gsf_infile_name_by_index(GSF_INFILE(basic), i);
                if (library && !ReadMember(zip, {"Basic", library, "Model.xml"}).empty())
                    book.hasModelModule = true;
            }
        }
        g_object_unref(basic);
    }
    g_object_unref(zip);
    pugi::xml_document doc;
    if (!doc.load_buffer(content.data(), content.size()))
        return false;
    for (pugi::xpath_node t : doc.select_nodes("//table:table")) {
        auto& cells = book.sheets[t.node().attribute("table:name").value()];
        int row = 0;
        // Rows in document order, the repeated header rows of the print
        // set-up included.
        for (pugi::xpath_node rowNode : t.node().select_nodes(".//table:table-row")) {
            const pugi::xml_node r = rowNode.node();
            const int rowRepeat = std::max(1, r.attribute("table:number-rows-repeated").as_int(1));
            for (int rr = 0; rr < rowRepeat && rr < 4; ++rr) {
                ++row;
                int column = 0;
                for (pugi::xml_node c : r.children()) {
                    const int repeat = std::max(1, c.attribute("table:number-columns-repeated").as_int(1));
                    for (int k = 0; k < repeat && k < 64; ++k) {
                        ++column;
                        const std::string type = c.attribute("office:value-type").value();
                        if (type.empty())
                            continue;
                        OdsBook::Cell cell;
                        if (type == "float" || type == "percentage" || type == "currency") {
                            cell.number = true;
                            cell.value = c.attribute("office:value").as_double();
                        } else if (type == "boolean") {
                            cell.number = true;
                            cell.value = std::string(c.attribute("office:boolean-value").value()) == "true" ? 1 : 0;
                        } else {
                            cell.text = c.child("text:p").text().get();
                        }
                        cells[{row, column}] = cell;
                    }
                    column += repeat > 64 ? repeat - 64 : 0;
                }
            }
            row += rowRepeat > 4 ? rowRepeat - 4 : 0;
        }
    }
    return true;
}

// Converts every workbook of the folder to .ods in one LibreOffice run.
bool ConvertAll(const QString& folder, const QStringList& files, QString& why, qint64& elapsed)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        why = QStringLiteral("LibreOffice (soffice) is not installed");
        return false;
    }
    QDir(folder).mkpath(QStringLiteral("profile/user"));
    QFile xcu(folder + QStringLiteral("/profile/user/registrymodifications.xcu"));
    if (!xcu.open(QIODevice::WriteOnly))
        return false;
    xcu.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
</oor:items>
)");
    xcu.close();
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/profile"),
                     QStringLiteral("--headless"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("ods"),
                     QStringLiteral("--outdir"),
                     folder + QStringLiteral("/out")};
    for (const QString& f : files)
        args << folder + QLatin1Char('/') + f;
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(soffice, args);
    if (!process.waitForFinished(180000)) {
        process.kill();
        why = QStringLiteral("LibreOffice did not finish");
        return false;
    }
    elapsed = timer.elapsed();
    return true;
}

struct Deployed {
    std::string name;
    long category = 0;
    bool embedded = false;
    bool wrongCache = false;
    std::unique_ptr<excel::Workbook> book; // our workbook, with our values
    std::vector<double> trainingStats;
};

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

} // namespace

TEST(SampleDeployment, LibreOfficeRecalculatesEveryFormulaToOurValues)
{
    PromptRecorder prompts;
    QTemporaryDir dir;
    std::vector<Deployed> deployed;
    std::vector<std::unique_ptr<ModelSample>> samples;
    QStringList files;
    for (const SampleCase& c : kSamples) {
        auto sample = std::make_unique<ModelSample>();
        if (!sample->Open(c.File) || !sample->SetCategoryProgram())
            GTEST_SKIP() << "the sample runs are not built";
        for (bool embed : {false, true}) {
            // Time series are always embedded; one other embedded workbook
            // shows the code module arriving.
            if (c.Category == categories::kTimeSeries ? !embed : embed && c.Category != categories::kClassification)
                continue;
            DeployOptions options;
            options.embed = embed;
            options.useLabels = false;
            options.dataSets = sample->Run->HasTestingSet() ? datasets::kBoth : datasets::kTraining;
            options.outputType = outputtype::kRaw;
            DeploymentData data;
            QString error;
            ASSERT_TRUE(CollectDeploymentData(*sample->Run, options, data, error)) << error.toStdString();
            Deployed d;
            d.name = std::string(c.Name) + (embed ? "-embedded" : "");
            d.category = c.Category;
            d.embedded = data.embed;
            d.book = std::make_unique<excel::Workbook>();
            ASSERT_TRUE(BuildModelWorkbook(data, *d.book, {}));
            excel::FormulaEvaluator evaluator(*d.book);
            InstallModelFunction(data, *d.book, evaluator);
            evaluator.CalculateAll();
            d.trainingStats = EngineStatistics(*sample->Run, 1);
            const QString file = QString::fromStdString(d.name) + (data.embed ? ".xlsm" : ".xlsx");
            std::string why;
            ASSERT_TRUE(excel::SaveWorkbook(*d.book, dir.filePath(file).toStdString(), why)) << why;
            files << file;

            // The model column's values are the engine's outputs.
            if (!data.embed) {
                const excel::Worksheet& s = *d.book->Sheet(1);
                for (std::size_t k = 0; k < data.training.rows; k += 7) {
                    if (!std::isnan(data.training.outputs[k])) {
                        EXPECT_EQ(s.GetValue(static_cast<int>(k) + 2, 2).number, data.training.outputs[k]);
                    }
                }
            }
            // The same workbook once more with every cached value wrong.
            if (c.Category == categories::kClassification && !embed) {
                Deployed wrong;
                wrong.name = "classification-wrong-cache";
                wrong.category = c.Category;
                wrong.wrongCache = true;
                wrong.book = std::make_unique<excel::Workbook>();
                BuildModelWorkbook(data, *wrong.book, {});
                for (int s = 1; s <= wrong.book->Count(); ++s) {
                    excel::Worksheet& sheet = *wrong.book->Sheet(s);
                    for (int col = 1; col <= sheet.MaxColumn(); ++col)
                        for (int row = 1; row <= static_cast<int>(sheet.ColumnCells(col).size()); ++row)
                            if (sheet.Kind(row, col) == excel::CellKind::Formula)
                                sheet.At(row, col).cached = excel::Value::Num(-98765.0);
                }
                ASSERT_TRUE(excel::SaveWorkbook(*wrong.book,
                                                dir.filePath("classification-wrong-cache.xlsx").toStdString(), why));
                files << QStringLiteral("classification-wrong-cache.xlsx");
                wrong.book = std::make_unique<excel::Workbook>();
                BuildModelWorkbook(data, *wrong.book, {});
                excel::FormulaEvaluator right(*wrong.book);
                InstallModelFunction(data, *wrong.book, right);
                right.CalculateAll();
                deployed.push_back(std::move(wrong));
            }
            deployed.push_back(std::move(d));
        }
        samples.push_back(std::move(sample));
    }

    // MRVN_DEPLOY_WORKBOOKS=<folder> keeps a copy of every workbook (for the
    // pictures of the documentation).
    const QString keep = qEnvironmentVariable("MRVN_DEPLOY_WORKBOOKS");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& f : files) {
            QFile::remove(keep + QLatin1Char('/') + f);
            QFile::copy(dir.filePath(f), keep + QLatin1Char('/') + f);
        }
    }

    QString why;
    qint64 elapsed = 0;
    if (!ConvertAll(dir.path(), files, why, elapsed))
        GTEST_SKIP() << why.toStdString();
    std::cout << "LibreOffice converted " << files.size() << " workbooks in " << elapsed << " ms\n";

    for (const Deployed& d : deployed) {
        OdsBook ods;
        ASSERT_TRUE(ReadOds(
            dir.filePath(QStringLiteral("out/") + QString::fromStdString(d.name) + QStringLiteral(".ods")), ods))
            << d.name;
        if (d.embedded) {
            // The module travels with the workbook; LibreOffice does not run
            // it, so its formulas' values are not compared.
            EXPECT_TRUE(ods.hasModelModule) << d.name;
            continue;
        }
        int compared = 0;
        for (int s = 1; s <= d.book->Count(); ++s) {
            const excel::Worksheet& sheet = *d.book->Sheet(s);
            const auto found = ods.sheets.find(sheet.Name());
            ASSERT_NE(found, ods.sheets.end()) << d.name << " " << sheet.Name();
            for (int col = 1; col <= sheet.MaxColumn(); ++col)
                for (int row = 1; row <= static_cast<int>(sheet.ColumnCells(col).size()); ++row) {
                    if (sheet.Kind(row, col) != excel::CellKind::Formula)
                        continue;
                    const excel::Value ours = sheet.GetValue(row, col);
                    const auto cell = found->second.find({row, col});
                    ASSERT_NE(cell, found->second.end()) << d.name << " " << sheet.Name() << " " << row << "," << col;
                    if (ours.IsNumber()) {
                        ASSERT_TRUE(cell->second.number) << d.name << " " << sheet.Name() << " " << row << "," << col;
                        EXPECT_TRUE(Near(cell->second.value, ours.number))
                            << d.name << " " << sheet.Name() << " " << row << "," << col << ": " << cell->second.value
                            << " vs " << ours.number;
                    } else {
                        EXPECT_EQ(cell->second.text, ours.text) << d.name << " " << row << "," << col;
                    }
                    ++compared;
                }
        }
        EXPECT_GE(compared, 4) << d.name;

        // The headline figures against the engine's own statistics.
        const auto& training = ods.sheets["Training"];
        auto at = [&](int row, int col) { return training.count({row, col}) ? training.at({row, col}).value : NAN; };
        if (d.category == categories::kFunctionFinding && !d.trainingStats.empty()) {
            EXPECT_TRUE(Near(at(4, 7), d.trainingStats[runner::statid::kCorrelation])) << at(4, 7);
        }
        if (d.category == categories::kClassification && !d.trainingStats.empty()) {
            // Raw output, not embedded: T = 1, Class C, Match D, b = 7,
            // matrix values in M/N (13, 14) rows 4 and 5.
            EXPECT_EQ(at(4, 13), d.trainingStats[runner::statid::kTP]);
            EXPECT_EQ(at(5, 13), d.trainingStats[runner::statid::kFP]);
            EXPECT_EQ(at(4, 14), d.trainingStats[runner::statid::kFN]);
            EXPECT_EQ(at(5, 14), d.trainingStats[runner::statid::kTN]);
        }
    }
}
