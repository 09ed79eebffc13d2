#pragma once
#include <QString>

class QPrinter;
class QWidget;

namespace shell {

// The common dialogs of the main window. An empty answer means the user
// cancelled. Tests put a scripted implementation in place of the Qt one.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // pattern is the configured filter list "Name|*.ext|Name|*.*".
    virtual QString OpenFile(QWidget* owner, const QString& title, const QString& pattern, const QString& fileName) = 0;
    // Asks before overwriting an existing file.
    virtual QString SaveFile(QWidget* owner, const QString& title, const QString& pattern, const QString& initialFolder,
                             const QString& fileName) = 0;
    // The printer dialog over the printer; false when cancelled. On true,
    // copies is at least 1 and the printer is set up as chosen.
    virtual bool Print(QWidget* owner, QPrinter& printer, int& copies) = 0;

    // "Run Files (*.gep)|*.gep|All Files|*.*" → "Run Files (*.gep);;All Files (*.*)".
    static QString ToQtFilter(const QString& pattern);
};

class QtFileDialogs final : public FileDialogs {
public:
    QString OpenFile(QWidget* owner, const QString& title, const QString& pattern, const QString& fileName) override;
    QString SaveFile(QWidget* owner, const QString& title, const QString& pattern, const QString& initialFolder,
                     const QString& fileName) override;
    bool Print(QWidget* owner, QPrinter& printer, int& copies) override;
};

} // namespace shell
