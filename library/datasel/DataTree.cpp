/*
 * Builds the widget that offers the tables and columns of a database, or rows pasted from the
 * clipboard, as a source for reading. OpenDatabase fills the tree with table names, Expand reads
 * the columns of a table when it is first needed, and ticking columns makes up the selection.
 * m_table names the current table, and m_connection or m_memoryData tells where its data comes
 * from; Reset clears all three before a new source is loaded. m_filling is raised while code
 * changes the tree, so that the handlers react to the user's changes and not to the filling.
 */
#include "library/datasel/DataTree.h"

#include "interfaces/MrvnError.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QIntValidator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace datasel {

namespace {
const QString kMemoryTable = QStringLiteral("Rows in memory");
} // namespace

DataTree::DataTree(QWidget* parent) : QWidget(parent)
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto* kind = new QHBoxLayout;
    m_driver = new QComboBox(this);
    m_driver->setObjectName(QStringLiteral("cmbDriver"));
    for (const DriverChoice& d : DatabaseDrivers())
        m_driver->addItem(QLatin1String(d.Caption), QLatin1String(d.Name));
    m_paste = new QPushButton(QStringLiteral("Paste Rows"), this);
    m_paste->setObjectName(QStringLiteral("cmdPasteRows"));
    m_paste->setToolTip(QStringLiteral("Score rows copied from a spreadsheet: a names line, then the records"));
    kind->addWidget(m_driver, 1);
    kind->addWidget(m_paste);
    top->addLayout(kind);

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

    // The server of a database that is no file.
    m_server = new QWidget(this);
    auto* form = new QFormLayout(m_server);
    form->setContentsMargins(0, 0, 0, 0);
    // Takes the member pointer by reference, so that each call creates the edit, stores it in its
    // member and adds its row to the form.
    const auto field = [&](QLineEdit*& edit, const char* name, const char* caption, const char* hint) {
        edit = new QLineEdit(m_server);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(QLatin1String(hint));
        form->addRow(QLatin1String(caption), edit);
    };
    field(m_host, "txtHost", "Host:", "localhost, or the folder of the server's socket");
    field(m_port, "txtPort", "Port:", "the driver's own");
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    field(m_name, "txtDatabaseName", "Database:", "database name, or ODBC data source");
    field(m_user, "txtUser", "User:", "");
    field(m_password, "txtPassword", "Password:", "");
    m_password->setEchoMode(QLineEdit::Password);
    m_connect = new QPushButton(QStringLiteral("Connect"), m_server);
    m_connect->setObjectName(QStringLiteral("cmdConnect"));
    form->addRow(QString(), m_connect);
    top->addWidget(m_server);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvTables"));
    m_tree->setHeaderLabels({QStringLiteral("Tables and variables")});
    m_tree->header()->setStretchLastSection(true);
    top->addWidget(m_tree, 1);
    // Called by hand once, because the driver box is connected only below and its first entry has
    // raised no signal here.
    ShowDriverFields();

    connect(m_driver, &QComboBox::currentIndexChanged, this, [this] { ShowDriverFields(); });
    connect(m_browse, &QPushButton::clicked, this, &DataTree::Browse);
    connect(m_connect, &QPushButton::clicked, this, &DataTree::ConnectToServer);
    connect(m_paste, &QPushButton::clicked, this, &DataTree::PasteRows);
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { ItemChanged(item); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        // Only a click on a table gets past this test. Ticking a column is handled by ItemChanged.
        if (m_filling || item->parent())
            return;
        Expand(item);
        m_table = item->text(0);
        emit TableChosen();
    });
}

void DataTree::ShowDriverFields()
{
    const bool file = m_driver->currentData().toString() == QLatin1String(driver::kSqlite);
    m_path->setVisible(file);
    m_browse->setVisible(file);
    m_server->setVisible(!file);
    const QString name = m_driver->currentData().toString();
    // A server driver can be chosen even when Qt lacks its plugin; the button is then disabled and
    // its tooltip names the driver.
    m_connect->setEnabled(file || DriverAvailable(name));
    m_connect->setToolTip(file || DriverAvailable(name)
                              ? QString()
                              : QStringLiteral("The Qt SQL driver %1 is not installed.").arg(name));
}

void DataTree::Reset()
{
    // Clears the source and the tree but leaves the driver box and the server fields alone, so the
    // user can connect again without retyping. It emits no signal.
    m_filling = true;
    m_tree->clear();
    m_filling = false;
    m_connection = DatabaseConnection();
    m_memoryData.clear();
    m_table.clear();
    m_path->clear();
}

bool DataTree::OpenDatabase(const QString& path, QString& error)
{
    // The driver keeps its default, SQLite, so a bare path is taken as a database file.
    DatabaseConnection c;
    c.Database = QFileInfo(path).absoluteFilePath();
    return OpenDatabase(c, error);
}

bool DataTree::OpenDatabase(const DatabaseConnection& database, QString& error)
{
    QStringList tables;
    try {
        // The tables are read before anything is cleared, so a failure returns with the former
        // database and choice still in place.
        tables = TableRecordReader::Tables(database);
    } catch (const MrvnError& e) {
        // A MrvnError brings its own description, which is passed on as it stands. Other
        // exceptions get a sentence around them that names the database.
        error = QString::fromStdString(e.Description());
        return false;
    } catch (const std::exception& e) {
        error = QStringLiteral("%1 is no database that can be read: %2")
                    .arg(database.Describe(), QString::fromUtf8(e.what()));
        return false;
    }
    // Reset empties m_connection, so it has to come before the assignment, and the argument must
    // not refer to m_connection itself. Afterwards m_table is empty, and Source() gives null until
    // a table is chosen.
    Reset();
    m_connection = database;
    m_path->setText(database.Describe());
    m_path->setToolTip(database.Describe());
    m_filling = true;
    for (const QString& table : tables) {
        auto* item = new QTreeWidgetItem(m_tree, {table});
        // The table has no children yet, as its columns are read only by Expand. The policy shows
        // the expand arrow all the same.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    m_filling = false;
    return true;
}

DatabaseConnection DataTree::ServerFields() const
{
    DatabaseConnection c;
    c.Driver = m_driver->currentData().toString();
    c.Host = m_host->text().trimmed();
    bool ok = false;
    const int port = m_port->text().trimmed().toInt(&ok);
    // An empty or unreadable port becomes -1, which stands for the driver's own: "5433" gives
    // 5433, "" gives -1.
    c.Port = ok ? port : -1;
    c.Database = m_name->text().trimmed();
    c.User = m_user->text().trimmed();
    // Not trimmed like the other fields, since blanks may belong to a password.
    c.Password = m_password->text();
    return c;
}

void DataTree::ConnectToServer()
{
    QString error;
    const DatabaseConnection c = ServerFields();
    if (c.Database.isEmpty()) {
        m_connect->setToolTip(QStringLiteral("Enter the database."));
        return;
    }
    // The error takes the place of the tables as a single entry, with the full text in its tooltip
    // because it may be wider than the tree.
    if (!OpenDatabase(c, error)) {
        m_tree->clear();
        auto* item = new QTreeWidgetItem(m_tree, {error});
        item->setToolTip(0, error);
        item->setFlags(Qt::ItemIsEnabled);
    }
}

bool DataTree::SetMemoryRows(const QString& text, QString& error)
{
    QString data = text;
    // Line ends become plain LF, the form GetMemoryData promises; otherwise a carriage return
    // would stick to the last value of each line.
    data.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Empty lines are skipped, so the line feed at the end of a copied range does not count as a
    // record. "x\ty\n1\t2\n" gives two lines: the names x and y, and one record.
    const QStringList lines = data.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2 || lines.front().trimmed().isEmpty()) {
        error = QStringLiteral("The rows need a line of names and at least one record, values separated by tabs.");
        return false;
    }
    // Reached only when the rows are accepted, so rejected text leaves the former source
    // untouched. It must precede the assignments, as it clears m_memoryData and m_table.
    Reset();
    m_memoryData = data;
    m_table = kMemoryTable;
    m_path->setText(QStringLiteral("%1 records in memory").arg(lines.size() - 1));
    m_filling = true;
    auto* item = new QTreeWidgetItem(m_tree, {kMemoryTable});
    for (const QString& name : lines.front().split(QLatin1Char('\t'))) {
        auto* leaf = new QTreeWidgetItem(item, {name});
        leaf->setFlags(Qt::ItemIsEnabled); // every column is read, matched by name
    }
    item->setExpanded(true);
    m_filling = false;
    // Emitted last, when the data, the table name and the tree agree, so a receiver can call
    // Source() or SelectedColumns() right away.
    emit TableChosen();
    emit SelectionChanged();
    emit VariablesCounted(item->childCount());
    return true;
}

bool DataTree::GetMemoryData(QString& data, QString& header) const
{
    // Both outputs are emptied first, so a caller who gets false holds no leftovers.
    data.clear();
    header.clear();
    if (m_memoryData.isEmpty())
        return false;
    data = m_memoryData;
    header = m_memoryData.section(QLatin1Char('\n'), 0, 0);
    return true;
}

void DataTree::PasteRows()
{
    QString error;
    // The path box doubles as the place for the message. That does not disturb the source, because
    // Source reads m_connection and m_memoryData and not this box.
    if (!SetMemoryRows(QGuiApplication::clipboard()->text(), error))
        m_path->setText(error);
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
    // Children mean the columns are already loaded, and reading them again would double them. An
    // empty database name means pasted rows or nothing open, so there is nothing to query.
    if (table->childCount() > 0 || m_connection.Database.isEmpty())
        return;
    QStringList columns;
    try {
        columns = TableRecordReader::Columns(m_connection, table->text(0));
    } catch (const std::exception&) {
        // The table simply stays without columns, and the next click on it tries again.
        return;
    }
    m_filling = true;
    for (const QString& column : columns) {
        auto* leaf = new QTreeWidgetItem(table, {column});
        leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
        // Setting a state is what makes Qt draw the check box. It also raises itemChanged, which
        // m_filling keeps from reaching the selection signals once per column.
        leaf->setCheckState(0, Qt::Unchecked);
    }
    m_filling = false;
    table->setExpanded(true);
}

QTreeWidgetItem* DataTree::TableItem(const QString& table) const
{
    // Looks at the top level only, so a column that shares a table's name is never returned. The
    // comparison is exact, and no match gives null.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->text(0) == table)
            return m_tree->topLevelItem(i);
    return nullptr;
}

void DataTree::ItemChanged(QTreeWidgetItem* item)
{
    // Changes made by code under m_filling, and changes to a table entry itself, do not touch the
    // selection.
    if (m_filling || !item->parent())
        return;
    QTreeWidgetItem* table = item->parent();
    // Only a tick moves the choice to another table. With columns ticked in A, ticking one in B
    // unticks those of A, makes B current and emits TableChosen before SelectionChanged.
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
    // SelectedColumns gives null, not an empty selection, when nothing is ticked, hence the 0.
    emit VariablesCounted(selection ? selection->Count() : 0);
}

std::shared_ptr<ISourceDescriptor> DataTree::Source() const
{
    if (m_table.isEmpty())
        return nullptr;
    auto source = std::make_shared<SourceDescriptor>();
    // Pasted rows and an open database exclude each other, because both ways of loading go through
    // Reset first.
    if (!m_memoryData.isEmpty()) {
        source->SourceKind = sourcekind::kMemoryRows;
        GetMemoryData(source->MemoryData, source->MemoryHeader);
        return source;
    }
    if (m_connection.Database.isEmpty())
        return nullptr;
    source->SourceKind = sourcekind::kDatabaseTable;
    // The path is filled for a database file only; for a server it stays empty, and the connection
    // stored next to it tells where the data lives.
    source->Path = m_connection.IsFile() ? m_connection.Database : QString();
    source->Database = m_connection;
    source->Table = m_table;
    return source;
}

std::shared_ptr<IColumnSelection> DataTree::SelectedColumns() const
{
    QTreeWidgetItem* table = TableItem(m_table);
    if (!table)
        return nullptr;
    auto selection = std::make_shared<ColumnSelection>();
    // Columns come in the order of the tree, not in the order they were ticked. Pasted rows have
    // no check boxes, so all their columns count as chosen.
    for (int i = 0; i < table->childCount(); ++i)
        if (!m_memoryData.isEmpty() || table->child(i)->checkState(0) == Qt::Checked)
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
    // The columns must be loaded before they can be ticked; for a table already expanded this does
    // nothing.
    Expand(item);
    if (m_table != table) {
        // Set before the ticks below, so that ItemChanged finds the table already current and does
        // not announce it a second time.
        m_table = table;
        emit TableChosen();
    }
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* leaf = item->child(i);
        // An empty list asks for all columns. Names the table does not have are passed over, and
        // the result is still true.
        const bool wanted = columns.isEmpty() || columns.contains(leaf->text(0));
        // Only columns that differ are touched, as each change goes through ItemChanged and emits
        // SelectionChanged. With a and b ticked and b and c wanted, a is cleared, c is ticked and
        // b is left alone: two signals.
        if ((leaf->checkState(0) == Qt::Checked) != wanted)
            leaf->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

std::unique_ptr<TableRecordReader> DataTree::GetRecordset() const
{
    const auto selection = SelectedColumns();
    // A missing selection is reported by exception, so the returned reader is never null. Each
    // call makes a new reader, which the caller owns.
    if (!selection)
        throw MrvnError(1002, "DataTree", "No variables are chosen.");
    return std::make_unique<TableRecordReader>(m_connection, m_table, selection->Names());
}

} // namespace datasel
