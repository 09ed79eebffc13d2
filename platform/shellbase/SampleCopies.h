#pragma once
#include <QString>

#include <functional>

class IAppPaths;

namespace shellbase {

// The sample runs ship in the program's folder, which may be read-only and
// is never the user's to write: a sample is opened as the user's own copy in
// a per-user folder, and the shipped file stays as it was installed.
namespace SampleCopies {

// The folder of the user's copies: MRVN_SAMPLES_DIR when set, otherwise
// "Samples/" in the user's data folder (AppPaths::LocalDataFolder).
QString Folder();

// Whether the path names a file of the shipped samples folder.
bool IsShippedSample(const QString& path, const IAppPaths& paths);

// For a shipped sample: the user's copy, made from the sample (with the
// samples' data files) when it does not exist yet; a copy the user already
// has is kept as it is, with the user's changes. Any other path comes back
// unchanged. Empty, with the reason in `error`, when the copy cannot be made.
QString UserPathFor(const QString& path, const IAppPaths& paths, QString* error = nullptr);

// For a shipped sample: whether the user's copy exists and is no longer the
// sample as shipped (the user saved changes into it).
bool UserCopyChanged(const QString& path, const IAppPaths& paths);

// For a shipped sample: a fresh copy of it beside the user's copy, which
// stays as it is: "Name 2.gep", "Name 3.gep", ... the first that does not
// exist yet, or that is still the sample as shipped and not `inUse`. Empty,
// with the reason in `error`, when no copy can be made; any other path
// comes back unchanged.
QString FreshCopyFor(const QString& path, const IAppPaths& paths, const std::function<bool(const QString&)>& inUse,
                     QString* error = nullptr);

} // namespace SampleCopies
} // namespace shellbase
