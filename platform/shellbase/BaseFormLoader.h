#pragma once
#include "interfaces/IFormLoader.h"

#include <QObject>
#include <QPointer>

namespace shellbase {

// The form loader of the shell's base services ("Ostrand.BaseFormLoader"):
// it knows the splash form "frmSplash" (letter case ignored) and nothing else.
class BaseFormLoader final : public QObject, public IFormLoader {
    Q_OBJECT

public:
    static constexpr const char* ClassName = "Ostrand.BaseFormLoader";

    explicit BaseFormLoader(QObject* parent = nullptr);

    QWidget* Load(const QString& className, QWidget* parent, bool show) override;
    long hWnd() const override;

private:
    QPointer<QWidget> m_form;
};

} // namespace shellbase
