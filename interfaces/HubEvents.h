#pragma once

// The ids of hub events (IEventArgs::EventId). Negative ids form the protocol
// between the shell and the document library; positive ids are the command
// ids of the command bars (CommandIds.h) and a few notifications.
namespace hubevent {

enum EventId : long {
    // -1 carries several requests, told apart by the event name.
    kChangeRunView = -1,   // "Change_Run_View": show a view of a run
    kCloseRun = -1,        // "Close_Run"
    kDocumentIsDirty = -1, // "Document_Is_Dirty"
    kOpenSystem = -1,      // "OpenSystem": text appended to the main caption
    kCreateDocumentWindow = -10,
    kQueryPrintStatus = -11,
    kQueryPrintCaption = -12,
    kChildActivated = -13,
    kApplyState = -14,
    kFileNewCancelled = -16,
    kMruChanged = -17,
    kQueryCopyStatus = -18,
    kQueryAnyRunBusy = -19,
    kQueryCheckboxGroupStatus = -20,
    kCopyStatusChanged = -21,
    kChangeFocus = -1000,
    kChildRequestNew = -1001,
    kChildRequestOpen = -1002,
    kOpenPath = -1003, // "Child_Req_Open_MRU" or "tvTree_OLEDragDrop"
    kDocumentNotFound = -1004,
    kLockStatusChanged = -1005,
    kLockAll = -1006,
    kUnlock = -1007,
    kProcessAction = -1008,
    kStatusText = -1009,
    kShowMessage = -1010,
    kMessageFromBackend = -1011,
    kChildReady = -1012,
    kSaveSession = -1013,
    kSetRunNodeBold = -1014,
    kRepeatNodeClick = -1016,
    kClassChanged = -50000,
    kCurrentModelChanged = -50001,
    kProblemCategoryChanged = -50002,
    kBeforeConversion = -50003,
    kChangeRunIcon = 11047,
};

} // namespace hubevent
