#include "platform/excel/WorkbookWriter.h"

#include "platform/excel/VbaProject.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <system_error>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace excel {

namespace {

namespace fs = std::filesystem;

std::string TemporarySibling(const fs::path& target, const std::string& suffix)
{
    std::random_device device;
    std::mt19937 random(device());
    const auto tag = std::to_string(random() % 1000000);
    return (target.parent_path() / ("." + target.stem().string() + "-" + tag + suffix)).string();
}

class Formats {
public:
    Formats(lxw_workbook* wb, const Workbook& book) : m_wb(wb), m_book(book) {}
    lxw_format* Get(std::uint16_t index)
    {
        if (index == 0)
            return nullptr;
        auto it = m_formats.find(index);
        if (it != m_formats.end())
            return it->second;
        const Style& style = m_book.StyleOf(index);
        lxw_format* f = workbook_add_format(m_wb);
        if (style.fontColor > 0)
            format_set_font_color(f, PaletteColor(style.fontColor));
        if (style.bold)
            format_set_bold(f);
        if (style.fill.kind != Fill::Kind::None) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, style.fill.kind == Fill::Kind::Index
                                       ? PaletteColor(static_cast<int>(style.fill.value))
                                       : style.fill.value);
        }
        if (!style.numberFormat.empty())
            format_set_num_format(f, XmlText(style.numberFormat).c_str());
        m_formats.emplace(index, f);
        return f;
    }

private:
    lxw_workbook* m_wb;
    const Workbook& m_book;
    std::map<std::uint16_t, lxw_format*> m_formats;
};

lxw_error WriteCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const Cell& cell, lxw_format* format)
{
    switch (cell.kind) {
    case CellKind::Empty: return format ? worksheet_write_blank(ws, row, col, format) : LXW_NO_ERROR;
    case CellKind::Number: return worksheet_write_number(ws, row, col, cell.number, format);
    case CellKind::Text: return worksheet_write_string(ws, row, col, XmlText(cell.text).c_str(), format);
    case CellKind::Formula:
        switch (cell.cached.kind) {
        case Value::Kind::Number:
        case Value::Kind::Boolean:
        case Value::Kind::Empty:
            return worksheet_write_formula_num(ws, row, col, XmlText(cell.text).c_str(), format, cell.cached.number);
        case Value::Kind::Text:
        case Value::Kind::Error:
            return worksheet_write_formula_str(ws, row, col, XmlText(cell.text).c_str(), format,
                                               XmlText(cell.cached.text).c_str());
        }
    }
    return LXW_NO_ERROR;
}

} // namespace

std::string XmlText(const std::string& text)
{
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
                out += replacement;
            else
                out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = length > 0 && i + length <= text.size();
        unsigned long cp = length == 2 ? b & 0x1Fu : length == 3 ? b & 0x0Fu : b & 0x07u;
        for (std::size_t k = 1; ok && k < length; ++k) {
            ok = (byte(i + k) & 0xC0) == 0x80;
            cp = (cp << 6) | (byte(i + k) & 0x3Fu);
        }
        const unsigned long min = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            // Well formed; the two noncharacters XML forbids become one
            // replacement each.
            if (cp == 0xFFFE || cp == 0xFFFF)
                out += replacement;
            else
                out.append(text, i, length);
            i += length;
        } else {
            out += replacement;
            ++i;
        }
    }
    return out;
}

namespace {

// Closing a workbook packs its parts into the file in one call that cannot
// be stopped, seconds long for a million rows. When the save may be stopped
// it runs in a child process, asked every few hundredths of a second: a stop
// kills the child at once (the caller removes what it wrote). False when it
// was stopped; `closed` is the close's own answer otherwise. The workbook is
// freed either way.
bool CloseWorkbook(lxw_workbook* wb, const std::function<bool()>& keepGoing, lxw_error& closed)
{
    constexpr int kFailedChild = 120;
    if (!keepGoing) {
        closed = workbook_close(wb);
        return true;
    }
    // The sheets' buffered rows go to their files before the child takes a
    // copy of the buffers, so neither process writes them twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        closed = workbook_close(wb);
        return true;
    }
    if (child == 0) {
        const lxw_error result = workbook_close(wb);
        _exit(result == LXW_NO_ERROR ? 0 : std::min(kFailedChild - 1, static_cast<int>(result)));
    }
    int status = 0;
    bool stopped = false;
    for (;;) {
        if (!keepGoing()) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            stopped = true;
            break;
        }
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    lxw_workbook_free(wb);
    if (stopped)
        return false;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kFailedChild;
    closed = code == 0 ? LXW_NO_ERROR : code < kFailedChild ? static_cast<lxw_error>(code) : LXW_ERROR_CREATING_XLSX_FILE;
    return true;
}

} // namespace

bool SaveWorkbook(const Workbook& book, const std::string& path, std::string& error, const SaveProgress& progress)
{
    constexpr int kProgressRows = 4096;
    std::size_t totalRows = 0, writtenRows = 0;
    for (int s = 1; s <= book.Count(); ++s)
        totalRows += static_cast<std::size_t>(book.Sheet(s)->MaxRow());
    bool stopped = false;
    const auto keepGoing = [&] { return !progress || progress(writtenRows, totalRows); };
    const fs::path target(path);
    const std::string temporary = TemporarySibling(target, target.extension().string());
    std::string vbaPath;
    auto cleanUp = [&] {
        std::error_code ec;
        fs::remove(temporary, ec);
        if (!vbaPath.empty())
            fs::remove(vbaPath, ec);
    };
    if (book.HasModules()) {
        std::error_code ec;
        vbaPath =
            (fs::temp_directory_path(ec) / ("vbaProject-" + std::to_string(std::random_device{}()) + ".bin")).string();
        VbaProjectContent content;
        for (int s = 1; s <= book.Count(); ++s)
            content.sheetCodeNames.push_back(book.Sheet(s)->CodeName());
        content.modules = book.Modules();
        if (!WriteVbaProject(content, vbaPath, error)) {
            cleanUp();
            return false;
        }
    }

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(temporary.c_str(), &options);
    if (!wb) {
        error = "the workbook could not be created in " + target.parent_path().string();
        cleanUp();
        return false;
    }
    lxw_error status = LXW_NO_ERROR;
    Formats formats(wb, book);
    for (int s = 1; s <= book.Count() && status == LXW_NO_ERROR; ++s) {
        const Worksheet& sheet = *book.Sheet(s);
        lxw_worksheet* ws = workbook_add_worksheet(wb, XmlText(sheet.Name()).c_str());
        if (!ws) {
            status = LXW_ERROR_SHEETNAME_ALREADY_USED;
            error = "the sheet name \"" + sheet.Name() + "\" is not valid";
            break;
        }
        if (book.HasModules())
            worksheet_set_vba_name(ws, sheet.CodeName().c_str());
        if (sheet.MaxColumn() > 0)
            worksheet_set_column(ws, 0, static_cast<lxw_col_t>(sheet.MaxColumn() - 1), 13, nullptr);
        // Printed across, one page wide, the header row on every page.
        worksheet_set_landscape(ws);
        worksheet_fit_to_pages(ws, 1, 0);
        worksheet_repeat_rows(ws, 0, 0);
        // Row by row, as the constant-memory writer needs them: filled
        // columns give their cells as they are written.
        Cell cell;
        for (int r = 1; r <= sheet.MaxRow() && status == LXW_NO_ERROR; ++r) {
            for (int c = 1; c <= sheet.MaxColumn() && status == LXW_NO_ERROR; ++c)
                if (sheet.CellAt(r, c, cell))
                    status = WriteCell(ws, static_cast<lxw_row_t>(r - 1), static_cast<lxw_col_t>(c - 1), cell,
                                       formats.Get(cell.style));
            ++writtenRows;
            if (r % kProgressRows == 0 && !keepGoing()) {
                error = kSaveStopped;
                stopped = true;
                break;
            }
        }
        if (stopped)
            break;
    }
    if (stopped) {
        // Freed unwritten: the file is only made when the workbook is closed.
        lxw_workbook_free(wb);
        cleanUp();
        return false;
    }
    if (status == LXW_NO_ERROR && book.HasModules()) {
        workbook_set_vba_name(wb, "ThisWorkbook");
        status = workbook_add_vba_project(wb, vbaPath.c_str());
    }
    if (status != LXW_NO_ERROR && error.empty())
        error = lxw_strerror(status);
    lxw_error closed = LXW_NO_ERROR;
    if (!CloseWorkbook(wb, progress ? std::function<bool()>(keepGoing) : std::function<bool()>(), closed)) {
        error = kSaveStopped;
        cleanUp();
        return false;
    }
    if (status == LXW_NO_ERROR && closed != LXW_NO_ERROR) {
        status = closed;
        error = std::string("the workbook could not be written: ") + lxw_strerror(closed);
    }
    if (status != LXW_NO_ERROR) {
        cleanUp();
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        error = "the workbook could not be saved as " + path + ": " + ec.message();
        cleanUp();
        return false;
    }
    if (!vbaPath.empty())
        fs::remove(vbaPath, ec);
    return true;
}

} // namespace excel
