#pragma once
#include <string>

namespace runfile {
class SqliteDb;
}

// Recoding the two classes of a run's response in its working file, as the
// conversions between classification and logistic regression and the change
// of class representation need it. Each call is one transaction: when it
// refuses, the file is as it was.
namespace logreg {

// Data sets: 1 the training set, 2 the validation set.
// Gives the smaller of the response's two values `low` and the larger `high`
// in that data set (and its Backup twin). True when the set was recoded or
// has nothing to recode (no such set); false, with nothing changed, when its
// response does not hold exactly two values.
bool ChangeClasses(short low, short high, const std::string& path, long dataSet);

// Swaps the two classes of the response in both data sets: records of the
// response's smaller value get the larger and the reverse; the response
// encoding follows. False, with nothing changed, when the training response
// does not hold exactly two values.
bool InvertClasses(const std::string& path);

// The same two through a connection of the caller's: each works in a
// savepoint of the transaction the caller may hold open, which then decides
// whether the change stays. The tables recoded are written anew beside the
// old ones, which are set aside (runfile::kReplacedPrefix) for the caller to
// drop once committed (datalib::workfile::FinishReplacing); the forms above
// drop them. A statement the connection's own question interrupts raises.
bool ChangeClasses(runfile::SqliteDb& db, short low, short high, long dataSet);
bool InvertClasses(runfile::SqliteDb& db);

// The two values of the training response, smaller first; false when it
// does not hold exactly two.
bool TrainingClasses(const std::string& path, double& low, double& high);

} // namespace logreg
