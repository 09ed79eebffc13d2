#pragma once

class IConfiguration;
class IErrorHandler;
class IHub;
class IResources;
class IStateManager;

namespace foundation {

// The library's one reference to each of the shell's services. The shell's
// wiring hands them to the run tree pane and to each run document, which
// store them here (the last call wins); everything the library wires or
// reports afterwards uses them. Plain pointers: the services outlive every
// library object. All empty until the shell has wired the library.
class LibraryServices final {
public:
    LibraryServices() = delete;

    static IHub* Hub();
    static void SetHub(IHub* hub);
    static IConfiguration* Configuration();
    static void SetConfiguration(IConfiguration* configuration);
    static IResources* Resources();
    static void SetResources(IResources* resources);
    static IStateManager* StateManager();
    static void SetStateManager(IStateManager* stateManager);
    // The library's own error handler; a consumer wired by InterfaceHelpers
    // may hand back another one, which then serves the whole library.
    static IErrorHandler* ErrorHandler();
    static void SetErrorHandler(IErrorHandler* errorHandler);

    // Forgets every reference (a library unloading, or a test starting clean).
    static void Clear();
};

} // namespace foundation
