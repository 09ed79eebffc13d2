#pragma once
#include "interfaces/IErrorHandler.h"
#include "interfaces/IErrorHandlerSetup.h"

#include <QHash>
#include <QObject>
#include <functional>

namespace shellbase {

// The error handler named by the setting "App.ErrorHandler" (registered as
// "Ostrand.ErrorHandler"). A report writes one line to the error log and
// shows the error to the user: the message of the error list for its number
// when there is one, else the error's own description.
//
// Error list ("<language>.errors.xml"):
//   <errors><error number="53">A file could not be found.</error>...</errors>
// Error log line: date and time, source, number and description, tab-separated.
class ErrorHandler final : public QObject, public IErrorHandler, public IErrorHandlerSetup {
    Q_OBJECT
    Q_PROPERTY(QString ErrorListPath READ ErrorListPath WRITE SetErrorListPath)
    Q_PROPERTY(QString MessageTitle READ MessageTitle WRITE SetMessageTitle)
    Q_PROPERTY(QString LogPath READ LogPath WRITE SetLogPath)

public:
    static constexpr const char* ClassName = "Ostrand.ErrorHandler";
    using Presenter = std::function<void(const QString& title, const QString& message)>;

    explicit ErrorHandler(QObject* parent = nullptr);

    QString ErrorListPath() const override { return m_errorListPath; }
    void SetErrorListPath(const QString& value) override;
    QString MessageTitle() const override { return m_messageTitle; }
    void SetMessageTitle(const QString& value) override { m_messageTitle = value; }
    QString LogPath() const override { return m_logPath; }
    void SetLogPath(const QString& value) override { m_logPath = value; }

    // Reports the error; keep comes back False (the caller drops the error).
    void HandleError(const std::exception& error, const QString& source, long flags, bool& keep) override;

    // How the message reaches the user. The default shows a message box,
    // except on the offscreen platform, where nobody could close it.
    void SetPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    // The message shown for an error: the list's text for its number, or the
    // description.
    QString MessageFor(long number, const QString& description) const;

private:
    void LoadErrorList();
    void WriteLog(const QString& source, long number, const QString& description) const;

    QString m_errorListPath;
    QString m_messageTitle;
    QString m_logPath;
    QHash<long, QString> m_messages;
    Presenter m_presenter;
};

} // namespace shellbase
