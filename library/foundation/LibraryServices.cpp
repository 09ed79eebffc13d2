/*
 * Keeps five process-wide pointers behind static getters and setters. A setter overwrites the old
 * pointer and deletes nothing, so the library never owns a service. A getter gives null until its
 * setter has run and again after Clear, so a caller has to reckon with null at each use.
 */
#include "LibraryServices.h"

namespace foundation {

namespace {

// Plain pointers with constant initialisation: no constructor runs at load.
IHub* g_hub = nullptr;
IConfiguration* g_configuration = nullptr;
IResources* g_resources = nullptr;
IStateManager* g_stateManager = nullptr;
IErrorHandler* g_errorHandler = nullptr;

} // namespace

IHub* LibraryServices::Hub() { return g_hub; }
void LibraryServices::SetHub(IHub* hub) { g_hub = hub; }
IConfiguration* LibraryServices::Configuration() { return g_configuration; }
void LibraryServices::SetConfiguration(IConfiguration* configuration) { g_configuration = configuration; }
IResources* LibraryServices::Resources() { return g_resources; }
void LibraryServices::SetResources(IResources* resources) { g_resources = resources; }
IStateManager* LibraryServices::StateManager() { return g_stateManager; }
void LibraryServices::SetStateManager(IStateManager* stateManager) { g_stateManager = stateManager; }
IErrorHandler* LibraryServices::ErrorHandler() { return g_errorHandler; }
void LibraryServices::SetErrorHandler(IErrorHandler* errorHandler) { g_errorHandler = errorHandler; }

void LibraryServices::Clear()
{
    // Drops the references and leaves the services themselves alive; afterwards the library has to
    // be wired again.
    g_hub = nullptr;
    g_configuration = nullptr;
    g_resources = nullptr;
    g_stateManager = nullptr;
    g_errorHandler = nullptr;
}

} // namespace foundation
