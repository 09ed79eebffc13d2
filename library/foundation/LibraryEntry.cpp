#include "platform/core/RunFiles.h"
#include "platform/wizard/NewRunWiz.h"

#include <QtGlobal>

// The shell resolves this symbol after loading the library to make sure it
// loaded the right file; class registration happens in static initialisers.
extern "C" Q_DECL_EXPORT int Mrvn5Control_Version() { return 500; }

// The shell calls this once at start-up, before any run is opened: the
// working copies and the folders of new runs that crashed or killed
// sessions of this user left in the temporary folder are removed. Those of
// running sessions stay.
extern "C" Q_DECL_EXPORT void Mrvn5Control_RemoveStaleFiles()
{
    core::RunFiles::RemoveStaleWorkingCopies();
    wizard::NewRunWiz::RemoveStaleFolders();
}
