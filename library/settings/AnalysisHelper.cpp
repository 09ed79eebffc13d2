/*
 * Drops a logistic-regression analysis kept by an automation class that is created by name at run
 * time, and decides whether the training and validation responses of a run let it become a
 * classification run.
 */
#include "library/settings/AnalysisHelper.h"

#include "interfaces/IDataSet.h"
#include "interfaces/IResources.h"
#include "interfaces/IRun.h"
#include "library/foundation/LibraryServices.h"
#include "platform/automation/ClassRegistry.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace settings {

namespace {
constexpr long kLogisticRegressionCategory = 4;
} // namespace

bool AnalysisHelper::RemoveLogisticRegressionAnalysis(IRun* run)
{
    if (!run || run->ProblemCategory() != kLogisticRegressionCategory)
        return false;
    std::unique_ptr<QObject> analysis(
        automation::ClassRegistry::Instance().Create(QString::fromLatin1(LogisticRegressionClass)));
    if (!analysis)
        return false;
    // The method is found by name through Qt's meta-object system, so RemoveAnalysis must be
    // invokable with one QString; the result is false when it is not.
    return QMetaObject::invokeMethod(analysis.get(), "RemoveAnalysis", Qt::DirectConnection,
                                     Q_ARG(QString, run->Path()));
}

bool AnalysisHelper::CanConvertToClassification(IRun* run, QString& message)
{
    const auto training = run ? run->GetDataset(IRun::kTraining) : nullptr;
    if (training && training->IsBinaryResponse()) {
        const auto validation = run->GetDataset(IRun::kValidation);
        if (!validation || validation->IsBinaryResponse())
            return true;
    }
    const QString key = QStringLiteral("CANNOT_CONVERT_TO_CL_DATASET_NOT_BINARY");
    IResources* resources = foundation::LibraryServices::Resources();
    message = resources ? resources->Text(key) : QString();
    // A text that is empty or merely echoes the key counts as no translation, and the built-in
    // English sentence is used instead.
    if (message.isEmpty() || message == key)
        message = QStringLiteral("The run cannot be converted to classification: its response does not take exactly "
                                 "two values in every data set.");
    return false;
}

} // namespace settings
