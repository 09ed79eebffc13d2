#pragma once
#include "library/datasel/DataSources.h"
#include "library/datasel/RecordReaders.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace datasel {

// Chooses a table of an SQLite database and the columns of it to read: the
// database's tables are the branches of a tree, their columns the leaves,
// each with a check box. Columns are read in the order they are checked in
// the tree (top to bottom); checking a column of another table unchecks the
// first table's.
class DataTree final : public QWidget {
    Q_OBJECT
public:
    explicit DataTree(QWidget* parent = nullptr);

    void Reset();
    QString SettingsKey() const { return m_settingsKey; }
    void SetSettingsKey(const QString& key) { m_settingsKey = key; }
    // Opens a database and lists its tables; false with a reason when it is
    // no database.
    bool OpenDatabase(const QString& path, QString& error);
    QString DatabasePath() const { return m_database; }
    // The chosen table, or null before one is chosen.
    std::shared_ptr<ISourceDescriptor> Source() const;
    // The checked columns, or null when none is checked.
    std::shared_ptr<IColumnSelection> SelectedColumns() const;
    // Chooses a table and checks the named columns (all when empty), as
    // clicks in the tree do.
    bool ChooseTable(const QString& table, const QStringList& columns = {});
    // A reader of the records of the checked columns; its Names title
    // them. Raises MrvnError.
    std::unique_ptr<TableRecordReader> GetRecordset() const;
    // Asks for the database file; the default shows the open-file dialog.
    std::function<QString()> AskFileHook;

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* BrowseButton() const { return m_browse; }

signals:
    void SelectionChanged();
    void TableChosen();
    void VariablesCounted(long count);

private:
    void Browse();
    void ItemChanged(QTreeWidgetItem* item);
    void Expand(QTreeWidgetItem* table);
    QTreeWidgetItem* TableItem(const QString& table) const;

    QString m_settingsKey;
    QString m_database;
    QString m_table;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QTreeWidget* m_tree = nullptr;
    bool m_filling = false;
};

} // namespace datasel
