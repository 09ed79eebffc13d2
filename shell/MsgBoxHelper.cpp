/*
 * Shows a message box through a replaceable presenter, a Qt box unless another is set, and returns
 * the answer as a number. ShowMessage holds a registration made with the hub while the presenter
 * runs. ShowQt decodes the flags and maps the button pressed.
 */
#include "shell/MsgBoxHelper.h"

#include "shell/WindowRegistration.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace shell {

// The presenter captures this, so a copy of the helper would still call the original.
MsgBoxHelper::MsgBoxHelper()
{
    m_presenter = [this](const QString& prompt, long flags, const QString& title) {
        return ShowQt(prompt, flags, title);
    };
}

QString MsgBoxHelper::VersionTitle() { return QStringLiteral("Morvane 5.0"); }

long MsgBoxHelper::ShowMessage(const QString& prompt, long flags, const QString& title)
{
    WindowRegistration registration(m_hub);
    return m_presenter(prompt, flags, title.isEmpty() ? VersionTitle() : title);
}

long MsgBoxHelper::ShowQt(const QString& prompt, long flags, const QString& title) const
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title);
    box.setText(prompt);
    // The flags hold two fields, each read as a whole: 36 is 32 + 4, a question icon with Yes and
    // No; 48 is one icon value, not 32 and 16 together.
    switch (flags & 0xF0) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (flags & 0x0F) {
    case 1: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case 5: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return AnswerYes;
    case QMessageBox::No: return AnswerNo;
    case QMessageBox::Cancel: return AnswerCancel;
    case QMessageBox::Retry: return 4;
    default: return AnswerOk;
    }
}

} // namespace shell
