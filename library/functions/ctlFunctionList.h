#pragma once
#include "library/functions/FunctionList.h"

#include <array>

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace functions {

// The face of one function list: the selection buttons and selector boxes,
// the Add/Edit/Remove frame, the Show bar with search and weight buttons, and
// the list of functions with a check mark and an editable weight per row. It
// shows a FunctionList it does not own and hands it every gesture.
class ctlFunctionList final : public QWidget, private IFunctionListView {
    Q_OBJECT
public:
    explicit ctlFunctionList(FunctionList& list, QWidget* parent = nullptr);
    ~ctlFunctionList() override;

    FunctionList& List() { return m_list; }
    QTreeWidget* InnerList() const { return m_tree; }
    QComboBox* ShowList() const { return m_show; }
    QLineEdit* SearchBox() const { return m_search; }
    QLineEdit* SelectorBox(int box) const { return m_values[box]; }
    QPushButton* Button(const QString& caption) const;
    QGroupBox* EditFrame() const { return m_editFrame; }
    // The context menu of the list as it would pop up now.
    QMenu* ContextMenu();

    // Redraws everything from the list.
    void Render();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // IFunctionListView
    void ViewChanged() override { ScheduleRender(); }
    void Inform(const QString& text) override;
    // A button's gesture on the list, then the list shown anew.
    void RunGesture(void (FunctionList::*gesture)());
    void SetColumnWidths();
    void ScheduleRender();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    int RowOf(QTreeWidgetItem* item) const;

    FunctionList& m_list;
    QTreeWidget* m_tree;
    QComboBox* m_show;
    QLineEdit* m_search;
    QPushButton* m_searchButton;
    QLineEdit* m_values[2]{};
    // The up-downs of the two boxes: up, then down.
    std::array<QToolButton*, 2> m_arrows[2]{};
    QLabel* m_captions[3]{};
    QPushButton* m_auto[4]{};
    QPushButton* m_weight[2]{};
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_remove;
    QGroupBox* m_editFrame;
    QMenu* m_menu;
    QAction* m_copy;
    QAction* m_import;
    bool m_rendering = false;
    bool m_inGesture = false;
    bool m_renderPending = false;
};

} // namespace functions
