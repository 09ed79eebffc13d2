#include "platform/datalib/DataLib.h"

#include "platform/datalib/WorkFile.h"

namespace datalib {

const char* ResultText(long result)
{
    switch (result) {
    case kSuccess: return "The data were changed.";
    case kConstantResponse: return "The training data would have a constant response; nothing was changed.";
    default: return "The data could not be changed; nothing was changed.";
    }
}

void SettleWorkFiles() { workfile::SettleReplacing(); }

} // namespace datalib
