#pragma once
#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace controls {

class CommandBar;

// One button or popup of a command bar, addressed by its command id. The
// control keeps its own state (caption, checked, parameter, …) and mirrors it
// onto the QAction that Qt shows, so the state stays what the program set even
// when Qt would toggle a check mark by itself.
class CommandBarControl final : public QObject {
    Q_OBJECT
public:
    enum class Type {
        Button,
        Popup
    };

    CommandBarControl(Type type, long id, const QString& caption, CommandBar* parentBar);
    ~CommandBarControl() override;

    Type ControlType() const { return m_type; }
    long Id() const { return m_id; }
    void SetId(long id) { m_id = id; }

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    int IconId() const { return m_iconId; }
    void SetIconId(int iconId);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    QString ToolTip() const { return m_toolTip; }
    void SetToolTip(const QString& toolTip);
    QString Description() const { return m_description; }
    void SetDescription(const QString& description);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool BeginGroup() const { return m_beginGroup; }
    void SetBeginGroup(bool beginGroup);
    // The key that runs the command from anywhere in the window, in portable
    // text ("Ctrl+O", "F5"); empty for none.
    QString Shortcut() const { return m_shortcut; }
    void SetShortcut(const QString& shortcut);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    // Free text carried by the control (the recent-file path).
    QString Parameter() const { return m_parameter; }
    void SetParameter(const QString& parameter) { m_parameter = parameter; }
    // Mark text ("MRU" on the recent-file placeholders).
    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // 1-based position in the owning bar.
    int Index() const;
    CommandBar* Parent() const { return m_parentBar; }
    // The popup's own bar; nullptr for a button.
    CommandBar* PopupBar() const { return m_popupBar; }

    QAction* Action() const { return m_action; }
    QAction* Separator() const { return m_separator; }

    // Lets the toolbar/menu that shows the control know it is a popup.
    void AttachPopup(CommandBar* popupBar);

signals:
    void Executed(controls::CommandBarControl* control);

private:
    void OnTriggered();
    void SyncCheckMark();

    Type m_type;
    long m_id;
    QString m_caption;
    int m_iconId = 0;
    bool m_enabled = true;
    QString m_toolTip;
    QString m_description;
    QString m_shortcut;
    bool m_visible = true;
    bool m_beginGroup = false;
    bool m_checked = false;
    bool m_checkable = false;
    QString m_parameter;
    QString m_tag;
    CommandBar* m_parentBar;
    CommandBar* m_popupBar = nullptr;
    QAction* m_action = nullptr;
    QAction* m_separator = nullptr;
};

} // namespace controls
