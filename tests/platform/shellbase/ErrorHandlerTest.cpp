/*
 * Feeds errors to a handler and checks both what the user would see and what reaches the log. The
 * first test writes a one-entry error list to a temporary folder and catches the display through a
 * presenter callback, so no window is needed. Three errors pass through the same handler before
 * its log is read back, so the expected line positions follow the order of those calls. The second
 * test obtains the handler by name from the class registry and reaches it through its interfaces.
 */
#include "platform/shellbase/ErrorHandler.h"

#include "interfaces/MrvnError.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/LateBinding.h"
#include "platform/shellbase/ShellBaseClasses.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

TEST(ErrorHandler, ShowsTheListedMessageAndLogsTheError)
{
    QTemporaryDir dir;
    QFile list(dir.filePath("en.errors.xml"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(R"(<errors><error number="53">A file could not be found.</error></errors>)");
    list.close();

    shellbase::ErrorHandler handler;
    handler.SetErrorListPath(list.fileName());
    handler.SetMessageTitle("Morvane 5.0");
    handler.SetLogPath(dir.filePath("ErrorLog.txt"));
    QString shownTitle, shownMessage;
    handler.SetPresenter([&](const QString& title, const QString& message) {
        shownTitle = title;
        shownMessage = message;
    });

    // Starts as true so that the check below proves HandleError itself wrote false into it.
    bool keep = true;
    handler.HandleError(MrvnError(53, "FileHelpers", "File not found: /x"), "Varnholt_ctlData_Init", 0, keep);
    EXPECT_FALSE(keep);
    EXPECT_EQ(shownTitle, "Morvane 5.0");
    EXPECT_EQ(shownMessage, "A file could not be found.");

    handler.HandleError(std::runtime_error("plain failure"), "Varnholt_ctlRun_Start", 0, keep);
    EXPECT_EQ(shownMessage, "plain failure");

    // Cleared because the text of the previous error would still be here if the presenter is not
    // called.
    shownMessage.clear();
    handler.HandleError(MrvnError(7, "X", "quiet one"), "Quiet", IErrorHandler::QuietFlag, keep);
    EXPECT_TRUE(shownMessage.isEmpty());

    QFile log(dir.filePath("ErrorLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // The quiet error is logged although it was not shown, which makes three lines. The log keeps
    // the text of the exception, not the text of the error list.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("\tVarnholt_ctlData_Init\t53\tFile not found: /x"));
    EXPECT_TRUE(lines[2].contains("\tQuiet\t7\tquiet one"));
}

TEST(ErrorHandler, IsCreatedByItsConfiguredNameAndSetUpByPropertyName)
{
    shellbase::RegisterShellBaseClasses();
    std::unique_ptr<QObject> created(automation::ClassRegistry::Instance().Create("Ostrand.ErrorHandler"));
    ASSERT_NE(created, nullptr);
    auto* setup = dynamic_cast<IErrorHandlerSetup*>(created.get());
    ASSERT_NE(setup, nullptr);
    automation::Let(created.get(), "MessageTitle", "Title");
    EXPECT_EQ(setup->MessageTitle(), "Title");
    EXPECT_NE(dynamic_cast<IErrorHandler*>(created.get()), nullptr);
}

} // namespace
