// Makes the default runs (templates/*.db) from SQL text and the function
// catalogue, and the sample runs (samples/*.gep) from CSV files, at build time.
//
//   mrvn_make_run template <out.db> <catalogue.xml> <natives> <functions.txt> <sql>...
//   mrvn_make_run tables <out.db> <sql>...     (a file made of SQL text alone)
//   mrvn_make_run sample <out.gep> <template.db> <data.csv> <category> <response label> [validation share]

#include "interfaces/MrvnError.h"
#include "platform/core/runfile/RunFileSchema.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/wizard/DataFileReader.h"
#include "platform/wizard/DataImporter.h"
#include "platform/wizard/FunctionCatalogue.h"
#include "platform/wizard/RunFileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// A file that cannot be opened throws instead of giving empty bytes, so a missing SQL file or
// function list fails the build step rather than passing for empty input.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MrvnError(2, "mrvn_make_run", "cannot read " + path.toStdString());
    return file.readAll();
}

// Lines "key weight": a symbol, name or index of the catalogue and its weight.
std::vector<runfile::FunctionRow> ReadFunctions(const wizard::FunctionCatalogue& catalogue, const QString& listPath)
{
    std::vector<runfile::FunctionRow> rows;
    const QStringList lines = QString::fromUtf8(ReadFile(listPath)).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Everything from the first '#' on is dropped, so a key cannot contain that sign. Trimming
        // also takes off the carriage return that splitting on the newline leaves in files with
        // Windows line ends.
        line = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")));
        const auto fn = catalogue.Find(parts[0]);
        if (!fn)
            throw MrvnError(3, "mrvn_make_run", "the catalogue has no function " + parts[0].toStdString());
        runfile::FunctionRow row;
        row.Index = fn->Index;
        row.Name = fn->Name.toStdString();
        row.Arity = fn->Arity;
        row.Selected = true;
        row.ShortDef = fn->Definition.toStdString();
        row.Definition = row.ShortDef;
        row.Symbol = fn->Symbol.toStdString();
        // The line "key 3 # note" has the parts "key" and "3" and gets weight 3; a bare "key" gets
        // weight 1.
        row.Weight = parts.size() > 1 ? parts[1].toInt() : 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the database under a ".part" name and moves it into place only after the commit, so
// failing SQL or an unknown function leaves an earlier output file as it was.
int MakeTemplate(const QStringList& args)
{
    const QString out = args[0];
    const QString part = out + QStringLiteral(".part");
    QFile::remove(part);
    runfile::CreateEmptyRunFile(QFile::encodeName(part).toStdString());
    try {
        // Both objects live inside the try block, so they are destroyed, the transaction first,
        // before the catch removes the part file or the rename moves it.
        runfile::SqliteDb db(QFile::encodeName(part).toStdString(), runfile::SqliteDb::Mode::ReadWrite);
        runfile::SqliteTransaction transaction(db);
        // Arguments 0 to 3 are the output, catalogue, natives and function list, so the SQL files
        // start at 4. They run in the order given, and before the function set is written.
        for (int i = 4; i < args.size(); ++i)
            db.Exec(ReadFile(args[i]).toStdString());
        // A missing catalogue is no error: the tool warns, leaves the natives and the function
        // list unread and still commits the rest.
        if (QFileInfo(args[1]).isFile()) {
            runfile::writer::WriteFunctionSet(
                db, ReadFunctions(wizard::FunctionCatalogue::Load(args[1], args[2]), args[3]));
        } else {
            std::fprintf(stderr, "warning: %s is missing; %s gets an empty function set\n", qPrintable(args[1]),
                         qPrintable(out));
        }
        transaction.Commit();
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // QFile::rename does not overwrite an existing file, so the old output has to go first.
    QFile::remove(out);
    if (!QFile::rename(part, out))
        throw MrvnError(5, "mrvn_make_run", "cannot write " + out.toStdString());
    return 0;
}

// A database made only of the statements in the SQL files, in order.
int MakeTables(const QStringList& args)
{
    const QString out = args[0];
    const QString part = out + QStringLiteral(".part");
    QFile::remove(part);
    try {
        // No CreateEmptyRunFile call comes before this, unlike in MakeTemplate, so the SQL files
        // must bring every table they use.
        runfile::SqliteDb db(QFile::encodeName(part).toStdString(), runfile::SqliteDb::Mode::Create);
        runfile::SqliteTransaction transaction(db);
        for (int i = 1; i < args.size(); ++i)
            db.Exec(ReadFile(args[i]).toStdString());
        transaction.Commit();
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    QFile::remove(out);
    if (!QFile::rename(part, out))
        throw MrvnError(5, "mrvn_make_run", "cannot write " + out.toStdString());
    return 0;
}

// Reading, column lookup, import and split all come before RunFileWriter::Create, so a fault in
// the data or the arguments stops the work before the sample is written.
int MakeSample(const QStringList& args)
{
    using namespace wizard;
    const RawTable table = DataFileReader::Read(args[2]);
    ImportChoices choices;
    choices.Category = static_cast<ProblemCategory>(args[3].toInt());
    // The label must match exactly, case included. indexOf gives the first of several equal labels
    // and -1 when there is none, which the next check turns into an error.
    choices.ResponseColumn = static_cast<int>(table.Labels.indexOf(args[4]));
    if (choices.ResponseColumn < 0)
        throw MrvnError(6, "mrvn_make_run", "no column " + args[4].toStdString());
    NewRunData run;
    run.Category = choices.Category;
    // Only the file name is stored, which keeps the build machine's folders out of the sample.
    run.TrainingSource = QFileInfo(args[2]).fileName();
    ImportedData data = DataImporter::Import(table, choices);
    // A share that is absent or not a number becomes 0, and then all the imported data is training
    // data. With 0.25, Split divides it into training and validation parts.
    const double share = args.size() > 5 ? args[5].toDouble() : 0.0;
    if (share > 0) {
        auto [training, validation] = DataImporter::Split(data, share);
        run.Training = std::move(training);
        run.Validation = std::move(validation);
    } else {
        run.Training = std::move(data);
    }
    RunFileWriter::Create(args[1], args[0], run);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    try {
        // The sizes count the mode word, which mid(1) then strips so that args[0] is the output
        // path in each maker. Five therefore means the mode and four arguments, with the SQL files
        // optional, while "tables" needs at least one.
        if (args.size() >= 5 && args[0] == QLatin1String("template"))
            return MakeTemplate(args.mid(1));
        if (args.size() >= 3 && args[0] == QLatin1String("tables"))
            return MakeTables(args.mid(1));
        if (args.size() >= 6 && args[0] == QLatin1String("sample"))
            return MakeSample(args.mid(1));
    } catch (const MrvnError& e) {
        std::fprintf(stderr, "mrvn_make_run: %s\n", e.Description().c_str());
        // Exit code 1 means the work failed; an unknown mode or too few arguments falls through to
        // the usage text and code 2.
        return 1;
    }
    std::fprintf(stderr,
                 "usage: mrvn_make_run template <out.db> <catalogue.xml> <natives> <functions.txt> <sql>...\n"
                 "       mrvn_make_run tables <out.db> <sql>...\n"
                 "       mrvn_make_run sample <out.gep> <template.db> <data.csv> <category> <response> [share]\n");
    return 2;
}
