/*
 * Carries a deployment from its preparation to the saved workbook under a progress form.
 * WithProgressForm calls the preparation on the window's thread and hands the work it filled in to
 * a worker; the outcome travels as a DeployStatus with a reason text, and one switch at the end
 * turns it into the message. BuildAndSave builds the book in memory, calculates it and saves it,
 * with a stop test between the steps. Exceptions from the build, the preparation or the work
 * become Failed, with their text as the reason.
 */
#include "library/deploy/DeploymentRun.h"

#include "interfaces/IFunctionSet.h"
#include "interfaces/IModel.h"
#include "interfaces/IRun.h"
#include "library/foundation/Logger.h"
#include "library/foundation/UserPromptLib.h"
#include "library/foundation/WaitHelpers.h"
#include "library/foundation/frmWait.h"
#include "platform/excel/WorkbookWriter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <mutex>

namespace deploy {
namespace DeploymentRun {

// The order of the function set decides the answer: the first used item of either type ends the
// search, so a model that uses both kinds gets the type of the one listed first. A run without a
// function set answers 0, the same as a model that uses none.
long UserFunctionUsed(IRun& run, const IModel& model)
{
    IFunctionSet* set = run.FunctionSet();
    if (!set)
        return 0;
    for (const FunctionItem& item : set->GetFunctions()) {
        if (item.itemtype != kUserFunction && item.itemtype != kDerivedFunction)
            continue;
        if (model.UsesFunction(item.index))
            return item.itemtype;
    }
    return 0;
}

DeployStatus BuildAndSave(const QString& path, const BuildProgress& progress, const std::string& savingMessage,
                          const std::function<bool(excel::Workbook&)>& build,
                          const std::function<void(excel::Workbook&, excel::FormulaEvaluator&)>& install,
                          QString& reason)
{
    if (!progress.Continue()) {
        reason = QString::fromLatin1(kStopped);
        return DeployStatus::Cancelled;
    }
    // The book lives in memory until SaveWorkbook below, so a return before that call leaves the
    // target file untouched.
    excel::Workbook book;
    try {
        if (!build(book)) {
            reason = QString::fromLatin1(kStopped);
            return DeployStatus::Cancelled;
        }
        progress.Say("Computing the workbook's values...");
        excel::FormulaEvaluator evaluator(book);
        // The formulas call the model functions by name, so install has to register them before
        // CalculateAll runs.
        install(book, evaluator);
        if (!evaluator.CalculateAll([&progress] { return progress.Continue(); },
                                    [&progress](double share) { progress.Share(share); })) {
            reason = QString::fromLatin1(kStopped);
            return DeployStatus::Cancelled;
        }
    } catch (const std::exception& e) {
        reason = QString::fromStdString(e.what());
        return DeployStatus::Failed;
    }
    if (!progress.Continue()) {
        reason = QString::fromLatin1(kStopped);
        return DeployStatus::Cancelled;
    }
    progress.Say(savingMessage);
    std::string error;
    const auto saving = [&progress](std::size_t written, std::size_t total) {
        progress.Step(written, total);
        return progress.Continue();
    };
    if (!excel::SaveWorkbook(book, path.toStdString(), error, saving)) {
        // SaveWorkbook also answers false when the callback stopped it; the kSaveStopped text is
        // what tells the user's choice from a real failure.
        if (error == excel::kSaveStopped) {
            reason = QString::fromLatin1(kStopped);
            return DeployStatus::Cancelled;
        }
        reason = QString::fromStdString(error);
        return DeployStatus::Failed;
    }
    return DeployStatus::Saved;
}

bool WithProgressForm(QWidget* owner, const DeployPreparation& prepare, const QString& logSource,
                      const QString& failureMessage)
{
    // The form can be destroyed while processEvents runs. The QPointer then turns null, the
    // message callback does nothing and goOn answers false, so losing the form counts as a stop.
    QPointer<foundation::frmWait> wait = new foundation::frmWait(owner);
    // The bar follows each step's share in thousandths: the steps of a
    // large run take tens of seconds, and a hundredth of one would stand
    // still for longer than the user waits to see it move.
    wait->MinValue(0);
    wait->MaxValue(kBarSteps);
    wait->SetMessage(QStringLiteral("Starting up Excel..."));
    wait->show();
    QCoreApplication::processEvents();
    BuildProgress progress;
    progress.message = [wait](const std::string& text) {
        if (wait) {
            wait->SetMessage(QString::fromStdString(text));
            QCoreApplication::processEvents();
        }
    };
    progress.goOn = [wait] {
        QCoreApplication::processEvents();
        return wait && !wait->StopSel();
    };
    QString reason;
    DeployStatus status = DeployStatus::Failed;
    DeployWork work;
    try {
        status = prepare(progress, work, reason);
    } catch (const std::exception& e) {
        reason = QString::fromStdString(e.what());
        status = DeployStatus::Failed;
    }
    // Saved with an empty work skips the worker and goes to the switch as a finished deployment.
    if (status == DeployStatus::Saved && work) {
        // The worker's messages wait here for the window's next frame.
        std::mutex lock;
        std::string message;
        bool changed = false;
        QTimer relay;
        relay.setInterval(30);
        // The worker leaves its text under the lock and this timer shows it on the window's
        // thread, where widgets must be used. Of several texts left within 30 ms the last one
        // appears.
        QObject::connect(&relay, &QTimer::timeout, [&] {
            std::lock_guard<std::mutex> guard(lock);
            if (changed && wait)
                wait->SetMessage(QString::fromStdString(message));
            changed = false;
        });
        relay.start();
        try {
            foundation::WaitHelpers::RunOffWindow(
                wait, [&](const std::function<void(double)>& share, const std::function<bool()>& goOn) {
                    BuildProgress off;
                    off.message = [&](const std::string& text) {
                        std::lock_guard<std::mutex> guard(lock);
                        message = text;
                        changed = true;
                    };
                    off.progress = share;
                    off.goOn = goOn;
                    status = work(off, reason);
                    // What the work made (the model's evaluator among it) goes
                    // on the thread that made it.
                    work = nullptr;
                    return 0L;
                });
        } catch (const std::exception& e) {
            reason = QString::fromStdString(e.what());
            status = DeployStatus::Failed;
        }
    }
    if (wait) {
        wait->hide();
        wait->deleteLater();
    }
    QCoreApplication::processEvents();
    switch (status) {
    case DeployStatus::Saved: return true;
    case DeployStatus::Refused:
    case DeployStatus::Cancelled: foundation::UserPromptLib::PromptInfo(reason); return false;
    case DeployStatus::Failed:
        foundation::Logger::Log(logSource, reason);
        foundation::UserPromptLib::PromptInfo(failureMessage + QStringLiteral("\n\n") + reason);
        return false;
    }
    return false;
}

} // namespace DeploymentRun
} // namespace deploy
