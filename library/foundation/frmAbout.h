#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>

class IResources;
class QLabel;
class QPushButton;

namespace foundation {

// The About box. Its title and notice come from the shell's resources
// ("ABOUT_APP_NAME_VERSION" with major, minor and revision; "ABOUT_COPYRIGHT");
// a text that cannot be read leaves its label empty, the box still shows.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr, const IResources* resources = nullptr);

    static constexpr int MajorVersion = 5;
    static constexpr int MinorVersion = 0;
    static constexpr int Revision = 0;

    QString TitleText() const;
    QString DisclaimerText() const;

    // Shows what the system-information tool would: the operating system,
    // the machine and the libraries the program runs on, read from Qt. No
    // outside program is started. The box itself offers no button for it.
    void StartSysInfo();
    static QString SystemInfoText();

private:
    QLabel* m_image1 = nullptr;
    QLabel* m_lblTitle = nullptr;
    QLabel* m_lblDisclaimer = nullptr;
    QPushButton* m_cmdOK = nullptr;
};

// The public class the shell creates by the name configured under
// "App.About" ("MRVN5Control.AppAbout") for its about command.
class AppAbout : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit AppAbout(QObject* parent = nullptr);

    // Shows the box, modal when modal is not 0, owned by owner (a widget).
    // Counts as a modal window at the hub for the duration of the call. Every
    // failure is skipped.
    Q_INVOKABLE void Show(int modal, QObject* owner);

    // The box of the last Show (modeless boxes stay open after the call).
    frmAbout* LastForm() const { return m_lastForm.data(); }

private:
    QPointer<frmAbout> m_lastForm;
};

} // namespace foundation
