#pragma once
#include <QLabel>
#include <QString>

namespace foundation {

// A small help picture with the tool tip "Help". A click first raises Clicked
// so the host can set the context, then opens the help at that context.
class HelpIcon : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Context READ Context WRITE SetContextText)
public:
    explicit HelpIcon(QWidget* parent = nullptr);

    QString Context() const { return m_context; }
    void SetContextText(const QString& context) { m_context = context; }

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_context;
};

} // namespace foundation
