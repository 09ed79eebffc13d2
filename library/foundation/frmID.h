#pragma once
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace foundation {

class HelpControl;

// The "Notes" dialog in which the user edits a run's author and comments.
// OK and Cancel only hide it; the caller reads OKPressed and the texts.
class frmID : public QDialog {
    Q_OBJECT
public:
    explicit frmID(QWidget* owner = nullptr);

    bool OKPressed() const { return m_okPressed; }
    QString Author() const;
    void SetAuthor(const QString& author);
    QString Comments() const;
    void SetComments(const QString& comments);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Answer(bool ok);
    void LayOut();

    QFrame* m_frame1 = nullptr;
    QWidget* m_picture1 = nullptr;
    QLabel* m_lblAuthor = nullptr;
    QLineEdit* m_txtName = nullptr;
    QLabel* m_lblComments = nullptr;
    QPlainTextEdit* m_txtComments = nullptr;
    HelpControl* m_help = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    bool m_okPressed = false;
};

} // namespace foundation
