#pragma once
#include "interfaces/IConstructor.h"
#include "interfaces/IDisposable.h"
#include "interfaces/IPanel.h"

#include <QWidget>

class QLabel;

namespace document {

// Stands in for a panel whose own implementation is not part of the program
// yet: it keeps the panel's key and model requirement so that the document
// can route views and commands to it, and tells the user it is missing.
class PlaceholderPanel final : public QWidget, public IPanel, public IConstructor, public IDisposable {
    Q_OBJECT
    Q_PROPERTY(QString TypeName READ TypeName)
public:
    PlaceholderPanel(const QString& typeName, const QString& featureName, bool modelRequired,
                     QWidget* parent = nullptr);

    QString TypeName() const { return m_typeName; }
    QString Text() const;
    int RestoreCount() const { return m_restores; }
    QString LastStatus() const { return m_status; }
    // The last command routed to the panel and its value, so that routing
    // can be seen before the panel itself exists.
    long LastCommand() const { return m_lastCommand; }
    QString LastCommandValue() const { return m_lastCommandValue; }

    // IPanel
    bool ModelRequired() const override { return m_modelRequired; }
    QString Status() const override { return m_status; }
    QString FeatureName() const override { return m_featureName; }
    void Restore(IRunParameters* parameters, const std::shared_ptr<IRun>& run, QString& status) override;
    void ProcessCommand(PanelSender sender, long id, QString& value) override;
    // IConstructor
    bool Init(QVariantList& arguments) override;
    // IDisposable
    void Dispose(bool) override {}

private:
    QString m_typeName;
    QString m_featureName;
    bool m_modelRequired;
    QString m_status;
    int m_restores = 0;
    long m_lastCommand = 0;
    QString m_lastCommandValue;
    QLabel* m_label;
};

} // namespace document
