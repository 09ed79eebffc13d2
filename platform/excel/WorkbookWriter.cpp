#include "platform/excel/WorkbookWriter.h"

#include "platform/excel/VbaProject.h"

#include <xlsxwriter.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace excel {

namespace {

namespace fs = std::filesystem;

// The packing's share of a save's progress, against one for the rows: it
// compresses everything the rows wrote, which takes about as long again.
constexpr double kPackingShare = 1.0;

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
// the close runs on a thread of its own, the file packed in a private folder
// beside the target; a stop removes the folder at once and leaves the close
// to end by itself, its result thrown away (it fails at once when the folder
// was gone before it began packing). A process of its own would be stopped
// sooner, but the workbook being closed lives in this one.
struct Closing {
    lxw_workbook* wb = nullptr;
    fs::path folder;
    // The closing thread's id once it has begun and told the bytes it had
    // read and written then (0: not yet, or the system does not tell).
    std::atomic<pid_t> tid{0};
    std::atomic<std::uint64_t> ioBefore{0};
    std::atomic<bool> done{false};
    std::atomic<bool> abandoned{false};
    lxw_error result = LXW_NO_ERROR;
};

void RemoveFolder(const fs::path& folder)
{
    // A close that opens its file while the folder is emptied leaves it
    // non-empty: try again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        if (!ec && !fs::exists(folder, ec))
            return;
        std::this_thread::yield();
    }
}

// The closes given up by a stop, each ending on its thread; the program
// waits for those still running when it ends, so that none is cut off
// inside the C library.
class GivenUpCloses {
public:
    ~GivenUpCloses()
    {
        for (auto& entry : m_entries)
            entry.first.join();
    }
    void Add(std::thread thread, std::shared_ptr<Closing> closing)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (it->second->done) {
                it->first.join();
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
        m_entries.emplace_back(std::move(thread), std::move(closing));
    }

private:
    std::mutex m_lock;
    std::vector<std::pair<std::thread, std::shared_ptr<Closing>>> m_entries;
};

GivenUpCloses& GivenUp()
{
    static GivenUpCloses closes;
    return closes;
}

// The bytes a thread of this process has read and written through the
// system (its rchar and wchar); false when the system does not tell.
bool ThreadIoBytes(pid_t tid, std::uint64_t& bytes)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/io", static_cast<int>(tid));
    FILE* io = std::fopen(path, "r");
    if (!io)
        return false;
    unsigned long long read = 0, written = 0;
    const int got = std::fscanf(io, "rchar: %llu wchar: %llu", &read, &written);
    std::fclose(io);
    bytes = static_cast<std::uint64_t>(read + written);
    return got == 2;
}

// How far packing has come. The close copies each sheet's rows from the
// file they were written to into the sheet's part (read once, written
// once), reads that part again and compresses it into the file: the bytes
// the closing thread has read and written against what that takes tell
// the share, the copies included. Where the system does not tell a
// thread's bytes, the size of the file against the size the sheets' rows
// will take in it: a few pieces of each sheet's rows are compressed as the
// packing compresses them, which gives each sheet's share. Below 1 until
// the packing ends.
class PackingGauge {
public:
    void Measure(const std::vector<lxw_worksheet*>& sheets)
    {
        constexpr std::size_t kPiece = 256 * 1024;
        constexpr int kPieces = 4;
        std::vector<unsigned char> in(kPiece), out(compressBound(kPiece));
        for (lxw_worksheet* ws : sheets) {
            FILE* rows = ws ? ws->optimize_tmpfile : nullptr;
            if (!rows || std::fflush(rows) != 0)
                continue;
            const off_t size = ftello(rows);
            if (size <= 0)
                continue;
            std::size_t read = 0, squeezed = 0;
            for (int k = 0; k < kPieces; ++k) {
                const off_t at = size * k / kPieces;
                const ssize_t got = pread(fileno(rows), in.data(), kPiece, at);
                if (got <= 0)
                    break;
                uLongf length = static_cast<uLongf>(out.size());
                if (compress2(out.data(), &length, in.data(), static_cast<uLong>(got), Z_DEFAULT_COMPRESSION) != Z_OK)
                    break;
                read += static_cast<std::size_t>(got);
                squeezed += length;
                if (static_cast<off_t>(read) >= size)
                    break;
            }
            const double packed = read > 0 ? static_cast<double>(size) * static_cast<double>(squeezed)
                                                 / static_cast<double>(read)
                                           : 0.0;
            m_expected += packed;
            m_sheets.push_back({static_cast<double>(size), packed});
        }
    }
    // The share done by the closing thread `tid`, which had read and
    // written `before` bytes when it began; by the file's size without it.
    // The sheets are closed one after the other, each copied (its rows read
    // and written, quick) then compressed (its part read again and the
    // packed bytes written, most of the time): each byte counts by the time
    // its step takes. Past most of the way the share still moves, ever
    // slower, should the close take more than it was thought to.
    double Share(const fs::path& file, pid_t tid, std::uint64_t before) const
    {
        std::uint64_t now = 0;
        if (tid == 0 || m_sheets.empty() || !ThreadIoBytes(tid, now) || now < before)
            return Share(file);
        constexpr double kCopyTime = 0.1; // a byte copied against a byte compressed
        double left = static_cast<double>(now - before), done = 0.0, all = 0.0;
        for (const auto& [rows, packed] : m_sheets) {
            const double copy = 2.0 * rows, pack = rows + packed;
            all += kCopyTime * rows + rows;
            const double copied = std::min(left, copy);
            done += kCopyTime * rows * copied / copy;
            left -= copied;
            const double compressed = std::min(left, pack);
            done += rows * compressed / pack;
            left -= compressed;
        }
        const double share = all > 0 ? done / all : 0.0;
        constexpr double kSlower = 0.95;
        if (share <= kSlower)
            return share;
        const double rest = 0.99 - kSlower;
        return kSlower + rest * (1.0 - std::exp(-(share - kSlower) / rest));
    }
    // The share done, 0 to below 1.
    double Share(const fs::path& file) const
    {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (ec || m_expected <= 0)
            return 0.0;
        return std::min(0.99, static_cast<double>(size) / m_expected);
    }

private:
    double m_expected = 0.0;
    // Each sheet's bytes of rows before packing and packed, as measured.
    std::vector<std::pair<double, double>> m_sheets;
};

// Closes the workbook into `file` (in `folder`), which frees it. With
// `keepGoing` the close runs off this thread, `keepGoing` asked every few
// hundredths of a second with the share packed; false from it gives the
// close up. False when it was given up; `closed` is the close's own answer
// otherwise.
bool CloseWorkbook(lxw_workbook* wb, const fs::path& folder, const fs::path& file,
                   const std::function<bool(double)>& keepGoing, const PackingGauge& gauge, lxw_error& closed)
{
    if (!keepGoing) {
        closed = workbook_close(wb);
        return true;
    }
    auto closing = std::make_shared<Closing>();
    closing->wb = wb;
    closing->folder = folder;
    std::thread thread([closing] {
        const pid_t tid = ::gettid();
        std::uint64_t before = 0;
        if (ThreadIoBytes(tid, before)) {
            closing->ioBefore = before;
            closing->tid = tid;
        }
        closing->result = workbook_close(closing->wb);
        closing->done = true;
        if (closing->abandoned)
            RemoveFolder(closing->folder);
    });
    // Asked at least once, however soon the packing ends: a stop that comes
    // as the rows end is always heard.
    // The share told never goes back (the thread's bytes are gone with the
    // thread, the gauge then reads the file).
    double share = 0.0;
    for (;;) {
        share = std::max(share, gauge.Share(file, closing->tid.load(), closing->ioBefore.load()));
        if (!keepGoing(share)) {
            closing->abandoned = true;
            RemoveFolder(folder);
            GivenUp().Add(std::move(thread), closing);
            return false;
        }
        if (closing->done)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    thread.join();
    closed = closing->result;
    return true;
}

} // namespace

bool SaveWorkbook(const Workbook& book, const std::string& path, std::string& error, const SaveProgress& progress)
{
    constexpr int kProgressRows = 4096;
    std::size_t totalRows = 0, writtenRows = 0;
    for (int s = 1; s <= book.Count(); ++s)
        totalRows += static_cast<std::size_t>(book.Sheet(s)->MaxRow());
    const std::size_t packUnits = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(totalRows) * kPackingShare));
    const std::size_t totalUnits = totalRows + packUnits;
    bool stopped = false;
    const auto keepGoing = [&] { return !progress || progress(writtenRows, totalUnits); };
    const fs::path target(path);
    fs::path folder;
    for (int attempt = 0; attempt < 20 && folder.empty(); ++attempt) {
        std::error_code ec;
        const fs::path candidate = TemporarySibling(target, ".saving");
        if (fs::create_directory(candidate, ec))
            folder = candidate;
        else if (ec)
            break;
    }
    if (folder.empty()) {
        error = "the workbook could not be created in " + target.parent_path().string();
        return false;
    }
    const fs::path temporary = folder / target.filename();
    std::string vbaPath;
    auto cleanUp = [&] {
        std::error_code ec;
        RemoveFolder(folder);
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
    std::vector<lxw_worksheet*> written;
    for (int s = 1; s <= book.Count() && status == LXW_NO_ERROR; ++s) {
        const Worksheet& sheet = *book.Sheet(s);
        lxw_worksheet* ws = workbook_add_worksheet(wb, XmlText(sheet.Name()).c_str());
        if (!ws) {
            status = LXW_ERROR_SHEETNAME_ALREADY_USED;
            error = "the sheet name \"" + sheet.Name() + "\" is not valid";
            break;
        }
        written.push_back(ws);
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
    PackingGauge gauge;
    std::function<bool(double)> packing;
    if (progress) {
        gauge.Measure(written);
        packing = [&](double share) {
            return progress(writtenRows + static_cast<std::size_t>(share * static_cast<double>(packUnits)),
                            totalUnits);
        };
    }
    lxw_error closed = LXW_NO_ERROR;
    if (!CloseWorkbook(wb, folder, temporary, packing, gauge, closed)) {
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
    cleanUp();
    if (progress)
        progress(totalUnits, totalUnits);
    return true;
}

} // namespace excel
