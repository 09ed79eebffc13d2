#pragma once
#include "library/datasel/DataSources.h"
#include "library/datasel/RecordReaders.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace datasel {

// Chooses a table of a database and the columns of it to read: an SQLite
// file, or a PostgreSQL, MariaDB/MySQL or ODBC database through Qt SQL. The
// database's tables are the branches of a tree, their columns the leaves,
// each with a check box. Columns are read in the order they are checked in
// the tree (top to bottom); checking a column of another table unchecks the
// first table's. Rows pasted from the clipboard (a names line, then records,
// values separated by tabs) are a source too: rows held in memory.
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
    bool OpenDatabase(const DatabaseConnection& database, QString& error);
    QString DatabasePath() const { return m_connection.Database; }
    const DatabaseConnection& Database() const { return m_connection; }
    // Takes rows held in memory: LF-separated lines, the first one the
    // names, values separated by tabs; false with a reason when there is no
    // names line or no record.
    bool SetMemoryRows(const QString& text, QString& error);
    // Rows in memory: the lines (the first one the names) and the names, as
    // the scoring reads them. False when the source is no rows in memory.
    bool GetMemoryData(QString& data, QString& header) const;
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
    QComboBox* DriverBox() const { return m_driver; }
    QPushButton* ConnectButton() const { return m_connect; }
    QPushButton* PasteButton() const { return m_paste; }

signals:
    void SelectionChanged();
    void TableChosen();
    void VariablesCounted(long count);

private:
    void Browse();
    void ConnectToServer();
    void PasteRows();
    void ShowDriverFields();
    DatabaseConnection ServerFields() const;
    void ItemChanged(QTreeWidgetItem* item);
    void Expand(QTreeWidgetItem* table);
    QTreeWidgetItem* TableItem(const QString& table) const;

    QString m_settingsKey;
    DatabaseConnection m_connection; // Database empty: none open
    QString m_memoryData;            // rows in memory instead of a database
    QString m_table;
    QComboBox* m_driver = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QWidget* m_server = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_connect = nullptr;
    QPushButton* m_paste = nullptr;
    QTreeWidget* m_tree = nullptr;
    bool m_filling = false;
};

} // namespace datasel
