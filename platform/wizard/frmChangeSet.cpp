/*
 * Lets the user pick a file and replaces one data set of a run by its records. The constructor
 * builds the form; accept does the change itself, reading the file and applying it to the run on a
 * worker thread through RunOffThread. The dialog closes as accepted only when both steps succeed;
 * a failure or a cancel goes to the message label and leaves it open for another try.
 */
#include "platform/wizard/frmChangeSet.h"

#include "interfaces/MrvnError.h"
#include "platform/wizard/DataSetChanger.h"
#include "platform/wizard/WorkOffThread.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace wizard {

frmChangeSet::frmChangeSet(const QString& runPath, int whatDataSet, int dataSourceType, QWidget* parent)
    : QDialog(parent)
    , m_runPath(runPath)
    , m_whatDataSet(whatDataSet)
    , m_dataSourceType(dataSourceType)
{
    // 1 is the training set, 2 the validation set, any other value the original data; the same
    // number goes on to DataSetChanger::Apply.
    const QString setName = whatDataSet == 1   ? tr("training set")
                            : whatDataSet == 2 ? tr("validation set")
                                               : tr("original data");
    setWindowTitle(tr("Change Dataset"));
    auto* prompt = new QLabel(tr("Choose the file whose records replace the %1 of the run.").arg(setName), this);
    prompt->setWordWrap(true);
    m_file = new QLineEdit(this);
    auto* browse = new QPushButton(tr("&Browse..."), this);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file);
    fileRow->addWidget(browse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addLayout(fileRow);
    layout->addWidget(m_message);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // OK leads to the override below, which may return without closing the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &frmChangeSet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &frmChangeSet::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString filter = m_dataSourceType == static_cast<int>(DataSource::RunFile)
                                   ? tr("Run files (*.gep);;All files (*)")
                                   : tr("Data files (*.csv *.txt *.tsv *.dat);;All files (*)");
        const QString path = QFileDialog::getOpenFileName(this, windowTitle(), m_file->text(), filter);
        if (!path.isEmpty())
            m_file->setText(path);
    });
    // ReadSource is called without a path for the sake of its error: if it raises, the message
    // stands in the dialog from the start.
    if (dataSourceType == static_cast<int>(DataSource::ExcelOrDatabase)) {
        try {
            DataSetChanger::ReadSource(QString(), DataSource::ExcelOrDatabase);
        } catch (const MrvnError& e) {
            m_message->setText(QString::fromStdString(e.Description()));
        }
    }
    resize(480, 180);
}

QString frmChangeSet::Message() const { return m_message->text(); }

void frmChangeSet::accept()
{
    const QString path = m_file->text().trimmed();
    if (path.isEmpty()) {
        m_message->setText(tr("Choose a file."));
        return;
    }
    // A large file takes seconds to read and write: off the window's
    // thread, behind a progress dialog whose Cancel leaves the run as it was.
    // OK pressed again meanwhile (before the dialog shows) does nothing.
    if (m_working)
        return;
    m_working = true;
    // Resets the flag on each way out, the early return after an error included, so that OK works
    // again.
    const auto working = qScopeGuard([this] { m_working = false; });
    // Both are written on the worker's thread and read only after RunOffThread has joined it.
    bool discard = false;
    long number = 0;
    const QString error = RunOffThread(
        this, tr("Reading and writing the records of %1...").arg(QFileInfo(path).fileName()), true,
        [&](const std::function<bool(double)>& progress) {
            // Reading, then writing: about as long each.
            const RawTable table = DataSetChanger::ReadSource(path, static_cast<DataSource>(m_dataSourceType),
                                                              [&](double share) { return progress(0.5 * share); });
            // Reached only when the whole file was read, so a file that fails to read leaves the
            // run alone. Writing fills the second half of the bar: a share of 0.5 gives 0.5 + 0.25
            // = 0.75.
            discard = DataSetChanger::Apply(m_runPath, m_whatDataSet, table, path,
                                            [&](double share) { return progress(0.5 + 0.5 * share); });
        },
        &number);
    // A cancel also comes back as a failure, told apart by its number alone.
    if (!error.isEmpty()) {
        m_message->setText(DataSetChanger::IsCancel(number) ? tr("Cancelled: the run is as it was.") : error);
        return;
    }
    // Set before the dialog closes, so the caller finds it valid. The base class is called by
    // name, since a plain accept() would enter this method again.
    m_discardModels = discard;
    QDialog::accept();
}

} // namespace wizard
