/*
 * Turns workbooks into maps of computed cells that a test can compare with its own figures.
 * ConvertAll comes first: it builds a profile inside the workbooks' folder, runs the office
 * process and checks that each file name has its .ods in "out". ReadOds then opens one of those
 * files as a zip archive, takes content.xml out through ReadMember and fills an OdsBook table by
 * table. The two steps share nothing but the files on disk. When code modules must run, a Basic
 * macro written into the profile does the work of the command line's converter.
 */
#pragma once
// Workbooks recalculated by LibreOffice Calc: written by a test, converted to
// .ods in one headless invocation of `soffice` (a throwaway profile that makes
// it recalculate every formula on load), then read back cell by cell.
#include <gsf/gsf-infile-zip.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>
#include <pugixml.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One workbook as LibreOffice saw it: sheet -> (row, column) -> value text
// or number, and whether a Basic module "Model" came with it.
struct OdsBook {
    // The flag tells which member counts: the value for float, percentage, currency and boolean
    // cells, the text for other types, dates included.
    struct Cell {
        bool number = false;
        double value = 0;
        std::string text;
    };
    // Rows and columns count from 1, so A1 is {1, 1}. A cell without a value type has no entry,
    // which tells an empty cell from a zero; look cells up with find, since operator[] would add
    // one.
    std::map<std::string, std::map<std::pair<int, int>, Cell>> sheets;
    bool hasModelModule = false;
};

// Walks down the archive one name at a time and returns the bytes of the last. An empty string
// stands for a missing member, a failed read and an empty member alike. The archive stays the
// caller's; only the children opened here are released.
inline std::string ReadMember(GsfInfile* zip, std::initializer_list<const char*> path)
{
    GsfInput* member = nullptr;
    GsfInfile* dir = zip;
    std::vector<GsfInput*> opened;
    for (const char* name : path) {
        member = gsf_infile_child_by_name(dir, name);
        if (!member)
            break;
        opened.push_back(member);
        // A member that cannot hold others ends the search as not found, unless it is the last
        // name asked for.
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
    // Released only after the read, because the member being read is itself in this list; the
    // innermost goes first.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        g_object_unref(*it);
    return text;
}

// Adds to the book without clearing it, so pass a fresh one for each file. False means that the
// archive did not open or that content.xml is absent or does not parse; the module flag may
// already be set by then.
inline bool ReadOds(const QString& path, OdsBook& book)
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
            // The library's name is not known beforehand, so each child is tried, starting again
            // from the archive's root.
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
    // pugixml does not resolve namespaces: the prefixes are matched as written in the file.
    for (pugi::xpath_node t : doc.select_nodes("//table:table")) {
        auto& cells = book.sheets[t.node().attribute("table:name").value()];
        int row = 0;
        // Rows in document order, the repeated header rows of the print
        // set-up included.
        for (pugi::xpath_node rowNode : t.node().select_nodes(".//table:table-row")) {
            const pugi::xml_node r = rowNode.node();
            // Equal rows are stored once with a count. The first four copies are entered and the
            // rest only counted, so a long blank tail costs little. A run of 10 starting at row 3
            // fills rows 3 to 6, adds 6, and the next row is 13.
            const int rowRepeat = std::max(1, r.attribute("table:number-rows-repeated").as_int(1));
            for (int rr = 0; rr < rowRepeat && rr < 4; ++rr) {
                ++row;
                int column = 0;
                // Children of any name advance the column, so cells covered by a merge keep their
                // place and those after them stay aligned.
                for (pugi::xml_node c : r.children()) {
                    const int repeat = std::max(1, c.attribute("table:number-columns-repeated").as_int(1));
                    // The same scheme as for rows, with 64 copies: a repeat of 100 from column 1
                    // enters 1 to 64, adds 36, and the next cell is column 101.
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
                            // Only the first paragraph is read, so a text of several lines yields
                            // its first.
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

namespace detail {

// Replaces an existing file but makes no folders, so callers create those first. The reason is set
// only on failure.
inline bool WriteFile(const QString& path, const QByteArray& bytes, QString& why)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        why = QStringLiteral("the LibreOffice profile could not be written: ") + file.errorString();
        return false;
    }
    return true;
}

// Text as a Basic string literal inside the XML of a module.
inline QString BasicString(const QString& text)
{
    // The order matters: quotes are doubled for Basic first, then the whole literal is escaped for
    // XML. Escaping first would leave no quotes to double.
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (QLatin1Char('"') + quoted + QLatin1Char('"')).toHtmlEscaped();
}

// A Basic macro of the profile's own library that opens every workbook
// with its code modules allowed to run (a conversion from the command line
// never runs them), recalculates it and stores it as .ods in `out`.
inline bool WriteRecalcMacro(const QString& profile, const QString& folder, const QStringList& files,
                             const QString& out, QString& why)
{
    const QString basic = profile + QStringLiteral("/user/basic");
    QDir().mkpath(basic + QStringLiteral("/Standard"));
    QString calls;
    // One arg call fills both places, so a path that itself contains %2 is not substituted again.
    for (const QString& f : files)
        calls += QStringLiteral("  StoreRecalculated %1, %2\n")
                     .arg(BasicString(folder + QLatin1Char('/') + f),
                          BasicString(out + QLatin1Char('/') + QFileInfo(f).completeBaseName() + QStringLiteral(".ods")));
    // The module is XML, hence the quotes written as entities. Main stores the workbooks one after
    // another and then terminates the office, which ends the process ConvertAll waits for.
    const QString module = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Recalc" script:language="StarBasic">
Sub StoreRecalculated(source As String, target As String)
  Dim load(1) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot;
  load(0).Value = True
  load(1).Name = &quot;MacroExecutionMode&quot;
  load(1).Value = com.sun.star.document.MacroExecMode.ALWAYS_EXECUTE_NO_WARN
  Dim doc As Object
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(source), &quot;_blank&quot;, 0, load())
  doc.calculateAll()
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot;
  store(0).Value = &quot;calc8&quot;
  doc.storeToURL(ConvertToURL(target), store())
  doc.close(True)
End Sub

Sub Main
%1  StarDesktop.terminate()
End Sub
</script:module>
)")
                               .arg(calls);
    // The first file lists the libraries, the second the modules of Standard, the third holds the
    // code. The names Standard and Recalc must agree in all three and in the macro address
    // ConvertAll passes. The chain stops at the first failed write, keeping its reason.
    return WriteFile(basic + QStringLiteral("/script.xlc"), QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:libraries PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "libraries.dtd">
<library:libraries xmlns:library="http://openoffice.org/2000/library" xmlns:xlink="http://www.w3.org/1999/xlink">
 <library:library library:name="Standard" xlink:href="$(USER)/basic/Standard/script.xlb/" xlink:type="simple" library:link="false"/>
</library:libraries>
)"),
                     why)
           && WriteFile(basic + QStringLiteral("/Standard/script.xlb"), QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "library.dtd">
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false">
 <library:element library:name="Recalc"/>
</library:library>
)"),
                        why)
           && WriteFile(basic + QStringLiteral("/Standard/Recalc.xba"), module.toUtf8(), why);
}

} // namespace detail

// Converts every workbook of the folder to .ods in one LibreOffice run of
// `soffice`, into the folder "out"; false with the reason when it failed or
// left a workbook unconverted. With `runCode` the workbooks' code modules
// run, so that the worksheet functions they define are computed (without,
// macros stay off and such cells show errors).
inline bool ConvertAll(const QString& soffice, const QString& folder, const QStringList& files, QString& why,
                       qint64& elapsed, bool runCode = false)
{
    const QString profile = folder + QStringLiteral("/profile");
    const QString out = folder + QStringLiteral("/out");
    QDir().mkpath(profile + QStringLiteral("/user"));
    QDir().mkpath(out);
    // Written before any start of the office, which reads its settings as it starts. Macro level 0
    // lets the code modules run, 3 keeps them off.
    if (!detail::WriteFile(profile + QStringLiteral("/user/registrymodifications.xcu"), QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>)")
                               + QByteArray(runCode ? "0" : "3") + QByteArrayLiteral(R"(</value></prop></item>
</oor:items>
)"),
                           why))
        return false;
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                     QStringLiteral("--norestore")};
    if (runCode) {
        // A profile's first start writes its own Basic library over one
        // written beforehand: the profile is made first, the macro then.
        QProcess init;
        init.setProcessChannelMode(QProcess::MergedChannels);
        init.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + profile,
                                        QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                        QStringLiteral("--terminate_after_init")});
        // A program that cannot be started also ends up here, as the wait then returns false.
        // After a timeout, the kill and second wait make sure the process is gone before its
        // QProcess is destroyed.
        if (!init.waitForFinished(180000) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0) {
            init.kill();
            init.waitForFinished();
            why = QStringLiteral("LibreOffice did not make its profile: ") + QString::fromLocal8Bit(init.readAll());
            return false;
        }
        if (!detail::WriteRecalcMacro(profile, folder, files, out, why))
            return false;
        // The workbooks are named inside the macro, so none follow on the command line.
        args << QStringLiteral("macro:///Standard.Recalc.Main");
    } else {
        args << QStringLiteral("--convert-to") << QStringLiteral("ods") << QStringLiteral("--outdir") << out;
        for (const QString& f : files)
            args << folder + QLatin1Char('/') + f;
    }
    // With code modules on, making the profile falls outside the measured time; otherwise this run
    // makes it and the time includes that.
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(soffice, args);
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        why = QStringLiteral("LibreOffice did not finish: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    elapsed = timer.elapsed();
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        why = QStringLiteral("LibreOffice failed (exit code %1): ").arg(process.exitCode()) + output;
        return false;
    }
    // A normal exit does not prove that each workbook was stored, so the results are looked up by
    // name. Names must differ before their last extension: a.xlsx and a.xlsm would both become
    // a.ods. Start with an empty "out", since only existence is tested.
    for (const QString& f : files) {
        const QString converted = out + QLatin1Char('/') + QFileInfo(f).completeBaseName() + QStringLiteral(".ods");
        if (!QFileInfo::exists(converted)) {
            why = QStringLiteral("LibreOffice did not convert ") + f + QStringLiteral(": ") + output;
            return false;
        }
    }
    return true;
}

} // namespace testsupport
