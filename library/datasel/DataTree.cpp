#include "library/datasel/DataTree.h"

#include "interfaces/MrvnError.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace datasel {

DataTree::DataTree(QWidget* parent) : QWidget(parent)
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtDatabase"));
    m_path->setReadOnly(true);
    m_path->setPlaceholderText(QStringLiteral("Choose an SQLite database"));
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("cmdDatabase"));
    m_browse->setToolTip(QStringLiteral("Choose the database"));
    row->addWidget(m_path, 1);
    row->addWidget(m_browse);
    top->addLayout(row);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvTables"));
    m_tree->setHeaderLabels({QStringLiteral("Tables and variables")});
    m_tree->header()->setStretchLastSection(true);
    top->addWidget(m_tree, 1);

    connect(m_browse, &QPushButton::clicked, this, &DataTree::Browse);
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { ItemChanged(item); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (m_filling || item->parent())
            return;
        Expand(item);
        m_table = item->text(0);
        emit TableChosen();
    });
}

void DataTree::Reset()
{
    m_filling = true;
    m_tree->clear();
    m_filling = false;
    m_database.clear();
    m_table.clear();
    m_path->clear();
}

bool DataTree::OpenDatabase(const QString& path, QString& error)
{
    QStringList tables;
    try {
        tables = TableRecordReader::Tables(path);
    } catch (const std::exception& e) {
        error = QStringLiteral("%1 is no database that can be read: %2").arg(path, QString::fromUtf8(e.what()));
        return false;
    }
    Reset();
    m_database = QFileInfo(path).absoluteFilePath();
    m_path->setText(m_database);
    m_path->setToolTip(m_database);
    m_filling = true;
    for (const QString& table : tables) {
        auto* item = new QTreeWidgetItem(m_tree, {table});
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    m_filling = false;
    return true;
}

void DataTree::Browse()
{
    const QString path = AskFileHook
                             ? AskFileHook()
                             : QFileDialog::getOpenFileName(
                                 this, QStringLiteral("Choose the Database"), QString(),
                                 QStringLiteral("SQLite databases (*.db *.sqlite *.sqlite3 *.gep);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!OpenDatabase(path, error))
        m_path->setText(error);
}

void DataTree::Expand(QTreeWidgetItem* table)
{
    if (table->childCount() > 0 || m_database.isEmpty())
        return;
    QStringList columns;
    try {
        columns = TableRecordReader::Columns(m_database, table->text(0));
    } catch (const std::exception&) {
        return;
    }
    m_filling = true;
    for (const QString& column : columns) {
        auto* leaf = new QTreeWidgetItem(table, {column});
        leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
        leaf->setCheckState(0, Qt::Unchecked);
    }
    m_filling = false;
    table->setExpanded(true);
}

QTreeWidgetItem* DataTree::TableItem(const QString& table) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->text(0) == table)
            return m_tree->topLevelItem(i);
    return nullptr;
}

void DataTree::ItemChanged(QTreeWidgetItem* item)
{
    if (m_filling || !item->parent())
        return;
    QTreeWidgetItem* table = item->parent();
    if (item->checkState(0) == Qt::Checked && table->text(0) != m_table) {
        // One table at a time.
        m_filling = true;
        if (QTreeWidgetItem* old = TableItem(m_table))
            for (int i = 0; i < old->childCount(); ++i)
                old->child(i)->setCheckState(0, Qt::Unchecked);
        m_filling = false;
        m_table = table->text(0);
        emit TableChosen();
    }
    emit SelectionChanged();
    const auto selection = SelectedColumns();
    emit VariablesCounted(selection ? selection->Count() : 0);
}

std::shared_ptr<ISourceDescriptor> DataTree::Source() const
{
    if (m_database.isEmpty() || m_table.isEmpty())
        return nullptr;
    auto source = std::make_shared<SourceDescriptor>();
    source->SourceKind = sourcekind::kDatabaseTable;
    source->Path = m_database;
    source->Table = m_table;
    return source;
}

std::shared_ptr<IColumnSelection> DataTree::SelectedColumns() const
{
    QTreeWidgetItem* table = TableItem(m_table);
    if (!table)
        return nullptr;
    auto selection = std::make_shared<ColumnSelection>();
    for (int i = 0; i < table->childCount(); ++i)
        if (table->child(i)->checkState(0) == Qt::Checked)
            selection->Columns.append(table->child(i)->text(0));
    if (selection->Columns.isEmpty())
        return nullptr;
    return selection;
}

bool DataTree::ChooseTable(const QString& table, const QStringList& columns)
{
    QTreeWidgetItem* item = TableItem(table);
    if (!item)
        return false;
    Expand(item);
    if (m_table != table) {
        m_table = table;
        emit TableChosen();
    }
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* leaf = item->child(i);
        const bool wanted = columns.isEmpty() || columns.contains(leaf->text(0));
        if ((leaf->checkState(0) == Qt::Checked) != wanted)
            leaf->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

std::unique_ptr<TableRecordReader> DataTree::GetRecordset() const
{
    const auto selection = SelectedColumns();
    if (!selection)
        throw MrvnError(1002, "DataTree", "No variables are chosen.");
    return std::make_unique<TableRecordReader>(m_database, m_table, selection->Names());
}

} // namespace datasel
