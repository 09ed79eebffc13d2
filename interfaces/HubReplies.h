#pragma once

// Replies that the document library writes into an event's return value
// (IEventArgs::SetRetValue) for the shell to read.
namespace hubreply {

// Save As (and a conversion saved as a new file): the run was saved to the
// new path and is that file's from now on. Without it the run stays on its
// old file (the save failed or was stopped).
inline constexpr const char* kDocumentSaved = "DOCUMENT_SAVED";

} // namespace hubreply
