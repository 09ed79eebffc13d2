#pragma once
#include "platform/excel/Workbook.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace excel {

// The compression of VBA project streams: a compressed container of chunks
// of up to 4096 bytes, literal bytes and copy tokens, the longest earlier
// match nearest first (the documented reference algorithm, so the
// documented examples come out byte for byte).
std::vector<std::uint8_t> OvbaCompress(std::span<const std::uint8_t> data);
// The inverse; false when the container is malformed.
bool OvbaDecompress(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// What goes into a workbook's VBA project: its document modules (the
// workbook's and each worksheet's code name, empty code) and standard
// modules.
struct VbaProjectContent {
    std::string projectName = "VBAProject";
    std::string workbookCodeName = "ThisWorkbook";
    std::vector<std::string> sheetCodeNames;
    std::vector<VbaModule> modules;
};

// The streams of the project: PROJECT, PROJECTwm, VBA/_VBA_PROJECT (a
// source-only project, which the office program compiles on load), VBA/dir
// and one compressed source stream per module.
struct VbaProjectStreams {
    std::string project;
    std::vector<std::uint8_t> projectwm;
    std::vector<std::uint8_t> vbaProject;
    std::vector<std::uint8_t> dir;                                                // compressed
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> moduleStreams; // compressed
};
VbaProjectStreams BuildVbaProjectStreams(const VbaProjectContent& content);

// Writes vbaProject.bin, a compound file, with libgsf; false with the reason
// in error.
bool WriteVbaProject(const VbaProjectContent& content, const std::string& path, std::string& error);

} // namespace excel
