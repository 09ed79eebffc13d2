#pragma once
// The deployment requests' test hooks (the dialogs, the file choice and the
// opening of the workbook), put back when a test ends, however it ends.
#include "library/deploy/DeploymentRequests.h"
#include "library/deploy/TargetWorkbook.h"

namespace deploytest {

struct RequestHooks {
    RequestHooks() = default;
    RequestHooks(const RequestHooks&) = delete;
    RequestHooks& operator=(const RequestHooks&) = delete;
    ~RequestHooks()
    {
        deploy::SetDialogHook(nullptr);
        deploy::SetEnsembleDialogHook(nullptr);
        deploy::TargetWorkbook::SetAskHook(nullptr);
        deploy::TargetWorkbook::SetOpenHook(nullptr);
    }
};

} // namespace deploytest
