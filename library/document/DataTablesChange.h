#pragma once

#include "interfaces/IRun.h"
#include "interfaces/IRunPersist.h"

#include <utility>

namespace document {

// Tells the run, for as long as it lives, that only the data tables of its
// working file change (the data library's work and the reading of the data
// sets after it): the save that follows leaves the models' outputs the file
// holds instead of writing them all again. Begun after the save that put
// what the run holds into the file; ended before the run is saved again.
class DataTablesChange
{
public:
    explicit DataTablesChange(IRun* run)
        : m_persist(dynamic_cast<IRunPersist*>(run))
    {
        if (m_persist)
            m_persist->BeginDataTablesChange();
    }
    DataTablesChange(const DataTablesChange&) = delete;
    DataTablesChange& operator=(const DataTablesChange&) = delete;
    ~DataTablesChange() { End(); }

    void End()
    {
        if (IRunPersist* persist = std::exchange(m_persist, nullptr))
            persist->EndDataTablesChange();
    }

private:
    IRunPersist* m_persist = nullptr;
};

} // namespace document
