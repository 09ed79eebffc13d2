#pragma once

// Error numbers the core raises (MrvnError::Number) beside SQLite's own codes.
namespace core::errors {

// A run file of an earlier format that was not upgraded before loading.
inline constexpr long kOlderVersion = 42000;
// A run file written by a newer version of the program.
inline constexpr long kNewerVersion = 42001;
// A file that is not a run file, or a damaged one.
inline constexpr long kNotRunFile = 42002;
// An old run database (version 3.0 or earlier).
inline constexpr long kOldDatabase = -2147221248;
// The working copy could not be made or the user's file not replaced.
inline constexpr long kFileCopy = 2600;
// Saving ran out of disk space; the run file is unchanged.
inline constexpr long kDiskFull = 61;
// Saving failed in the file system; the run file is unchanged.
inline constexpr long kDeviceIoError = 57;
// The user stopped the work (opening a run); nothing of it is left.
inline constexpr long kCancelled = 18;

inline constexpr const char* kNewerVersionMessage =
    "This file was created with a newer version of Morvane and therefore cannot be opened.";

} // namespace core::errors
