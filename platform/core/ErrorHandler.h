#pragma once
#include "interfaces/IErrorHandler.h"

#include <QObject>
#include <QString>
#include <functional>

namespace core {

// Reports errors caught by guarded procedures: a line to the log sink (the
// library's log) and, unless quiet, to the message sink (a message box).
// Created by class name "MRVN5Core.ErrorHandler".
class ErrorHandler final : public QObject, public IErrorHandler {
    Q_OBJECT
public:
    using Sink = std::function<void(const QString& text)>;

    explicit ErrorHandler(QObject* parent = nullptr) : QObject(parent) {}

    void SetLogSink(Sink sink) { m_log = std::move(sink); }
    void SetMessageSink(Sink sink) { m_message = std::move(sink); }

    // flags: 0 report and clear; 1 report quietly (log only). keep is set
    // False: the error counts as handled.
    void HandleError(const std::exception& error, const QString& source, long flags, bool& keep) override;

    // "Error <number> in <source>: <description>"
    static QString Describe(const std::exception& error, const QString& source);
    QString LastReport() const { return m_last; }

private:
    Sink m_log;
    Sink m_message;
    QString m_last;
};

} // namespace core
