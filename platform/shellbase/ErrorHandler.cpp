/*
 * Turns a caught exception into a log line and, unless the caller asks for quiet, a message for
 * the user. HandleError extracts number and description, writes the log, then hands the text
 * chosen by MessageFor to the presenter. The texts come from a table that is rebuilt whenever the
 * error list path is set. A list or log that cannot be opened is passed over silently, so
 * reporting goes on without it.
 */
#include "platform/shellbase/ErrorHandler.h"

#include "interfaces/MrvnError.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <pugixml.hpp>

namespace shellbase {

namespace {

void ShowMessageBox(const QString& title, const QString& message)
{
    // The cast gives null without an application or with one that has no widgets, and no message
    // box can be shown then.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QMessageBox::critical(QApplication::activeWindow(), title, message);
}

} // namespace

ErrorHandler::ErrorHandler(QObject* parent) : QObject(parent), m_presenter(ShowMessageBox) {}

void ErrorHandler::SetErrorListPath(const QString& value)
{
    m_errorListPath = value;
    LoadErrorList();
}

void ErrorHandler::LoadErrorList()
{
    // Clearing comes first, so a missing or malformed new list leaves no texts of the previous one
    // behind.
    m_messages.clear();
    QFile file(m_errorListPath);
    if (!file.open(QIODevice::ReadOnly))
        return; // without a list every error shows its own description
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return;
    // A later entry with the same number replaces the earlier one. A missing number attribute
    // reads as 0, the number HandleError gives to exceptions that are not MrvnError.
    for (pugi::xml_node error : document.document_element().children("error"))
        m_messages.insert(error.attribute("number").as_llong(), QString::fromUtf8(error.text().get()));
}

QString ErrorHandler::MessageFor(long number, const QString& description) const
{
    const auto it = m_messages.constFind(number);
    // An entry with empty text counts as no entry, so the user never gets a blank message in place
    // of the description.
    return it == m_messages.constEnd() || it->isEmpty() ? description : *it;
}

void ErrorHandler::WriteLog(const QString& source, long number, const QString& description) const
{
    if (m_logPath.isEmpty())
        return;
    QFile file(m_logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char('\t') + source
                         + QLatin1Char('\t') + QString::number(number) + QLatin1Char('\t') + description
                         + QStringLiteral("\r\n");
    file.write(line.toUtf8());
}

void ErrorHandler::HandleError(const std::exception& error, const QString& source, long flags, bool& keep)
{
    long number = 0;
    QString description = QString::fromUtf8(error.what());
    if (const auto* own = dynamic_cast<const MrvnError*>(&error)) {
        number = own->Number();
        description = QString::fromStdString(own->Description());
    }
    // The log is written before the message is shown and even when QuietFlag is set. It gets the
    // error's own description, not the list's text.
    WriteLog(source, number, description);
    if (!(flags & QuietFlag) && m_presenter)
        m_presenter(m_messageTitle, MessageFor(number, description));
    keep = false;
}

} // namespace shellbase
