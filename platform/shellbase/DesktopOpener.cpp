/*
 * Runs the opener command as a child process and turns a failed start or an error exit into one
 * call of the caller's callback. Open takes the command from a process-wide list, connects the
 * end-of-process handler, starts the child and waits only for its start. Later failures arrive
 * through the event loop, with the reason cut from the child's error output. FailureMessage is
 * separate and only builds the text.
 */
#include "platform/shellbase/DesktopOpener.h"

#include <QProcess>
#include <memory>

namespace shellbase::DesktopOpener {

namespace {

// The function-local static is built at first use and shared by SetCommand and CurrentCommand.
QStringList& Command()
{
    static QStringList command;
    return command;
}

QStringList CurrentCommand()
{
    return Command().isEmpty() ? QStringList{QStringLiteral("xdg-open")} : Command();
}

// The last line the opener wrote on its error channel, without the
// opener's own name in front.
QString LastErrorLine(QProcess& process)
{
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    QString line = lines.last().trimmed();
    // Only a short first word without spaces counts as the program's name. "xdg-open: no method
    // available" has its colon at 8 and becomes "no method available", while "Error while opening:
    // x" stays whole.
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    if (colon > 0 && colon < 24 && !line.left(colon).contains(QLatin1Char(' ')))
        line = line.mid(colon + 2);
    return line;
}

} // namespace

void SetCommand(const QStringList& command) { Command() = command; }

bool Open(const QUrl& target, Failed failed)
{
    const QStringList command = CurrentCommand();
    // The opener may outlive the program (a browser it starts in front);
    // it is never killed, only forgotten when it ends.
    auto* process = new QProcess;
    process->setProgram(command.first());
    // CurrentCommand never returns an empty list, so first() is valid here; with the default
    // command, mid(1) is empty and the address is the sole argument.
    process->setArguments(command.mid(1) << target.toString(QUrl::FullyEncoded));
    process->setStandardOutputFile(QProcess::nullDevice());
    // The flag is shared by every copy of the lambda, so the start check and the finished handler
    // together call the callback at most once.
    auto reported = std::make_shared<bool>(false);
    auto report = [failed, reported](const QString& reason) {
        if (*reported || !failed)
            return;
        *reported = true;
        failed(reason);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             QString reason = LastErrorLine(*process);
                             if (reason.isEmpty())
                                 reason = QStringLiteral("the desktop's opener ended with code %1").arg(code);
                             report(reason);
                         }
                         process->deleteLater();
                     });
    process->start();
    // This blocks the caller for at most five seconds; an end with an error after the start is
    // reported by the handler above, although Open has returned true.
    if (!process->waitForStarted(5000)) {
        report(QStringLiteral("%1 could not be started (%2)").arg(command.first(), process->errorString()));
        process->deleteLater();
        return false;
    }
    return true;
}

QString FailureMessage(const QString& what, const QString& reason, const QString& hint)
{
    QString text = what + QStringLiteral(" could not be opened");
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    text += QStringLiteral(".");
    if (!hint.isEmpty())
        text += QStringLiteral("\n\n") + hint;
    return text;
}

} // namespace shellbase::DesktopOpener
