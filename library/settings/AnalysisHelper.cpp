#include "library/settings/AnalysisHelper.h"

#include "interfaces/IRun.h"
#include "platform/automation/ClassRegistry.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace settings {

namespace {
constexpr long kLogisticRegressionCategory = 4;
}

bool AnalysisHelper::RemoveLogisticRegressionAnalysis(IRun* run)
{
    if (!run || run->ProblemCategory() != kLogisticRegressionCategory)
        return false;
    std::unique_ptr<QObject> analysis(
        automation::ClassRegistry::Instance().Create(QString::fromLatin1(LogisticRegressionClass)));
    if (!analysis)
        return false;
    return QMetaObject::invokeMethod(analysis.get(), "RemoveAnalysis", Qt::DirectConnection,
                                     Q_ARG(QString, run->Path()));
}

} // namespace settings
