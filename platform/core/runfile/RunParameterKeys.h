#pragma once

// The "section#name" keys of run parameters that the core, the engine, the
// document and the panels read and write. The keys are the run file's
// contract: use these constants, never literals. They are split by section;
// include the sections a file uses, so that a new key recompiles only
// their users. This header includes them all.
#include "platform/core/runfile/keys/General.h"
#include "platform/core/runfile/keys/Fitness.h"
#include "platform/core/runfile/keys/Operators.h"
#include "platform/core/runfile/keys/Data.h"
#include "platform/core/runfile/keys/Functions.h"
#include "platform/core/runfile/keys/HistoryAndCode.h"
#include "platform/core/runfile/keys/Status.h"
#include "platform/core/runfile/keys/Older.h"
