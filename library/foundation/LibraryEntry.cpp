#include <QtGlobal>

// The shell resolves this symbol after loading the library to make sure it
// loaded the right file; class registration happens in static initialisers.
extern "C" Q_DECL_EXPORT int Mrvn5Control_Version()
{
    return 500;
}
