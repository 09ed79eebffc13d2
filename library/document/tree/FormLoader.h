#pragma once
#include "interfaces/IBaseSetter.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IFormLoader.h"
#include "interfaces/IResourceConsumer.h"

#include <QObject>

namespace document {

// Loads the library's docking-pane forms for the shell ("MRVN5Control.FormLoader").
// The only form is the run tree pane, type name "FRMTREE" in any case.
class FormLoader final : public QObject,
                         public IFormLoader,
                         public IDisposable,
                         public IBaseSetter,
                         public IResourceConsumer {
    Q_OBJECT
public:
    explicit FormLoader(QObject* parent = nullptr);

    // IFormLoader
    QWidget* Load(const QString& className, QWidget* parent, bool show) override;
    long hWnd() const override;
    // IDisposable
    void Dispose(bool disposing) override;
    // IBaseSetter
    void SetValue(const QString& name, const QVariant& value, long callType,
                  const QVariant& args = QVariant()) override;
    QVariant GetValue(const QString& name, long callType, const QVariant& args = QVariant()) override;
    bool Exists(const QString& name, long callType) override;
    // IResourceConsumer
    void SetResources(IResources* resources) override;
};

} // namespace document
