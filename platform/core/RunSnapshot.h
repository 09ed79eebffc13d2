#pragma once
#include "platform/core/runfile/RunFileData.h"

#include <memory>
#include <vector>

class IRun;

namespace core {

class Model;

// A run's settings, functions and model list as they are, to put back when
// a change of them is stopped before its save ended: the same model objects
// in the same order with the same current one, each with the genes,
// constants and figures it had. The models' outputs are not kept: the
// changes it undoes (neutral genes, a model put in another's place) leave
// the outputs of the models they keep as they were. Only a run of this
// library's kind is taken; of any other nothing is kept (Taken false).
class RunSnapshot {
public:
    explicit RunSnapshot(IRun& run);

    bool Taken() const { return m_taken; }
    // The run as it was taken; nothing when nothing was taken.
    void PutBack(IRun& run) const;

private:
    struct Kept {
        std::shared_ptr<Model> Object;
        runfile::StoredModel Data; // without its outputs
    };
    bool m_taken = false;
    std::vector<runfile::ParamEntry> m_parameters;
    std::vector<runfile::FunctionRow> m_functions;
    std::vector<Kept> m_models;
    int m_current = -1;
};

} // namespace core
