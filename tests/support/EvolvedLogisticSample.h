#pragma once
// A copy of the logistic-regression sample with the models of a short
// evolution on it (every new best, in the order found), the last of them
// stored in the file. Path is empty when the samples were not built; Models
// is empty when the evolution failed.
#include "platform/core/runfile/RunFileReader.h"
#include "platform/core/runfile/RunFileWriter.h"
#include "platform/core/runfile/SqliteDb.h"
#include "platform/engine/EngineEntry.h"

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

class EvolvedLogisticSample {
public:
    EvolvedLogisticSample(long seed, long generations)
    {
        namespace fs = std::filesystem;
        m_folder = fs::temp_directory_path() / ("mrvn-evolved-" + std::to_string(std::random_device{}()));
        const fs::path sample = fs::path(MRVN_BIN_DIR) / "samples" / "BreastCancerLogistic.gep";
        if (!fs::exists(sample))
            return;
        fs::create_directories(m_folder);
        Path = (m_folder / "run.gep").string();
        fs::copy_file(sample, Path);
        {
            runfile::SqliteDb db(Path, runfile::SqliteDb::Mode::ReadWrite);
            runfile::writer::WriteParameter(db, {"set_gen", "Seed", runfile::ParamValue::FromLong(seed)});
        }
        long count = 0;
        const std::string result = (m_folder / "result.txt").string();
        if (engine::EvolveMainFF({}, generations, 0, 50, 0, -1, 0, Path, Path, result, {}, {}, count) != 0)
            return;
        Models = runfile::ReadResultFile(result);
        if (Models.empty())
            return;
        runfile::SqliteDb db(Path, runfile::SqliteDb::Mode::ReadWrite);
        Models.back().Id = runfile::writer::AppendModel(db, Models.back());
    }
    ~EvolvedLogisticSample()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    EvolvedLogisticSample(const EvolvedLogisticSample&) = delete;
    EvolvedLogisticSample& operator=(const EvolvedLogisticSample&) = delete;

    std::string Path;
    std::vector<runfile::StoredModel> Models;

private:
    std::filesystem::path m_folder;
};

} // namespace testsupport
