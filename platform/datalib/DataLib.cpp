/*
 * Relays an operation's progress to the listener of its own thread, turning shares of the whole
 * work into columns of the current phase. PhaseListening installs a sink and puts the former one
 * back, so nested ones must end in reverse order. PhaseTeller looks the listener up at each call
 * and drops repeated positions.
 */
#include "platform/datalib/DataLib.h"

#include "platform/datalib/WorkFile.h"

#include <algorithm>
#include <cmath>

namespace datalib {

const char* ResultText(long result)
{
    switch (result) {
    case kSuccess: return "The data were changed.";
    case kConstantResponse: return "The training data would have a constant response; nothing was changed.";
    default: return "The data could not be changed; nothing was changed.";
    }
}

namespace {
thread_local const PhaseSink* tListener = nullptr;
} // namespace

PhaseListening::PhaseListening(PhaseSink sink) : m_sink(std::move(sink)), m_before(tListener) { tListener = &m_sink; }

PhaseListening::~PhaseListening() { tListener = m_before; }

void PhaseTeller::Begin(long code, long count, double from, double to)
{
    m_count = std::max(0L, count);
    m_from = from;
    m_to = to;
    // Below any real column, so that column 0 is told even when the last phase ended there.
    m_last = -1;
    m_lastWithin = -1.0;
    if (tListener && tListener->Begin)
        tListener->Begin(m_count, code);
    AtColumn(0);
}

void PhaseTeller::At(double share)
{
    if (m_to <= m_from)
        return;
    // Over 0.5 to 1.0 with 10 columns, share 0.73 gives 0.46, hence 4.6 columns, told as column 5.
    const double within = std::clamp((share - m_from) / (m_to - m_from), 0.0, 1.0);
    const double columns = within * static_cast<double>(m_count);
    Tell(std::lround(columns), columns);
}

void PhaseTeller::AtColumn(long position) { Tell(position, static_cast<double>(position)); }

void PhaseTeller::Tell(long position, double columns)
{
    if (columns != m_lastWithin) {
        m_lastWithin = columns;
        if (tListener && tListener->Within)
            tListener->Within(columns);
    }
    if (position == m_last)
        return;
    m_last = position;
    if (tListener && tListener->At)
        tListener->At(position);
}

// At stops at m_count, so a share told after this would move the listener back.
void PhaseTeller::Committed() { AtColumn(m_count + 1); }

ProgressCallback PhaseTeller::Following(const ProgressCallback& progress)
{
    return [this, progress](double share) {
        if (progress)
            progress(share);
        At(share);
    };
}

void SettleWorkFiles() { workfile::SettleReplacing(); }

} // namespace datalib
