#pragma once
#include <QString>
#include <QWidget>

class QPushButton;

namespace foundation {

// A "&Help" button that dialogs place on their forms. A click first raises
// SetContext so the host can set the context, then opens the configured help
// address followed by the context.
class HelpControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Context READ Context WRITE SetContextText)
public:
    explicit HelpControl(QWidget* parent = nullptr);

    QString Context() const { return m_context; }
    void SetContextText(const QString& context) { m_context = context; }
    // The address the last click tried to open (for the host and its tests).
    QString LastAddress() const { return m_lastAddress; }
    QPushButton* Button() const { return m_button; }

signals:
    void SetContext();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnClicked();

    QPushButton* m_button = nullptr;
    QString m_context;
    QString m_lastAddress;
};

} // namespace foundation
