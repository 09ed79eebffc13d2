#pragma once
// The defaults a benchmark of widgets starts with, before its QApplication:
// no display unless one is asked for, and the built program's files.
#include <QtGlobal>

namespace benchruns {

inline void UseOffscreenDefaults()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("MRVN_BIN_DIR"))
        qputenv("MRVN_BIN_DIR", MRVN_BIN_DIR);
}

} // namespace benchruns
