/*
 * Leads through four pages from a text file to a new run file. The widgets hold the choices, and
 * validateCurrentPage does the work of the page being left on the shared m_builder: read the file,
 * import the training data, prepare the data sets, write the run. The last three steps first copy
 * the widgets into the builder with CollectChoices. All four go through RunOffThread, and a
 * failure or cancel shows in the page's message label and keeps the page. SyncProblem,
 * ProposeCategory and ShowWindow keep the problem page consistent when the data, the response or
 * the category change.
 */
#include "platform/wizard/frmNewRun.h"
#include "platform/wizard/WorkOffThread.h"

#include "interfaces/MrvnError.h"
#include "platform/wizard/RunFileWriter.h"
#include "platform/wizard/TemplateFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace wizard {

namespace {

QLabel* MakeMessageLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00000;"));
    return label;
}

QString FileFilter() { return QObject::tr("Data files (*.csv *.txt *.tsv *.dat);;All files (*)"); }

// Alt with a letter is a control's access key. A letter that no control
// carries does nothing: it never types the letter into the box that has
// the focus.
class NoAltTyping final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // Ctrl with Alt passes, because AltGr arrives as that pair on Windows and types
            // characters such as @. Keys without printable text, such as the arrows, pass too.
            // Returning true swallows the key press.
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier)
                && !key->text().isEmpty() && key->text().at(0).isPrint())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The namespace must be named: a plain WorkProbe() would call this method again without end. The
// hook is the one RunOffThread uses, so it is shared with its other callers.
std::function<void(double)>& frmNewRun::WorkProbe() { return wizard::WorkProbe(); }

frmNewRun::frmNewRun(const QString& outputFolder, QWidget* parent) : QWizard(parent), m_outputFolder(outputFolder)
{
    setWindowTitle(tr("New Run"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    // The page ids also serve as indexes into m_messages, where each Make method stores its page's
    // label.
    setPage(DataPage, MakeDataPage());
    setPage(ProblemPage, MakeProblemPage());
    setPage(ValidationPage, MakeValidationPage());
    setPage(NamePage, MakeNamePage());
    setStartId(DataPage);
    auto* noAltTyping = new NoAltTyping(this);
    // This must follow the making of the pages, since findChildren sees only the boxes that exist
    // by now. It also finds the line edits inside the spin boxes.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->installEventFilter(noAltTyping);
    resize(640, 480);
}

// The file box loses focus while its pages are torn down and says
// editingFinished to a wizard that is no longer whole: stop listening first.
frmNewRun::~frmNewRun()
{
    m_fileEdit->disconnect(this);
}

QWizardPage* frmNewRun::MakeDataPage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(tr("Data"));
    page->setSubTitle(tr("Choose the text file that holds the records."));
    // The file's form in full, on the page: the wizard's header keeps two
    // lines only and cut this text in the middle of a sentence.
    auto* format = new QLabel(tr("One record per line, the values separated by commas, semicolons, tabs or blanks. "
                                 "Values in double quotes may hold separators and line breaks; lines that start with "
                                 "# are comments and are skipped. UTF-8, UTF-16 and Latin-1 files are read."),
                              page);
    format->setObjectName(QStringLiteral("lblDataFormat"));
    format->setWordWrap(true);
    m_fileEdit = new QLineEdit(page);
    auto* browse = new QPushButton(tr("&Browse..."), page);
    m_separator = new QComboBox(page);
    // The data of each entry is the character handed to the reader. Detect carries none, and
    // LoadData then leaves the option unset. The decimal point box works the same way.
    m_separator->addItem(tr("Detect"), QString());
    m_separator->addItem(tr("Comma"), QStringLiteral(","));
    m_separator->addItem(tr("Semicolon"), QStringLiteral(";"));
    m_separator->addItem(tr("Tab"), QStringLiteral("\t"));
    m_separator->addItem(tr("Blank"), QStringLiteral(" "));
    m_decimal = new QComboBox(page);
    m_decimal->addItem(tr("Detect"), QString());
    m_decimal->addItem(tr("Point (1.5)"), QStringLiteral("."));
    m_decimal->addItem(tr("Comma (1,5)"), QStringLiteral(","));
    m_header = new QCheckBox(tr("The first line holds the variable names"), page);
    m_preview = new QTableWidget(page);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_messages[DataPage] = MakeMessageLabel(page);
    m_dataNote = new QLabel(page);
    m_dataNote->setWordWrap(true);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileEdit);
    fileRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(tr("File:"), fileRow);
    form->addRow(tr("Separator:"), m_separator);
    form->addRow(tr("Decimal point:"), m_decimal);
    form->addRow(QString(), m_header);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(format);
    layout->addLayout(form);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_dataNote);
    layout->addWidget(m_messages[DataPage]);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Open Data File"), m_fileEdit->text(), FileFilter());
        if (!path.isEmpty()) {
            // setText does not raise editingFinished, so the file has to be loaded by hand here.
            m_fileEdit->setText(path);
            LoadData();
        }
    });
    // This signal comes on Enter and on loss of focus, often with the path unchanged; the key kept
    // by LoadData stops a second reading then.
    connect(m_fileEdit, &QLineEdit::editingFinished, this, [this] { LoadData(); });
    // The activated signal comes from the user's choice only, not from a change made by code.
    connect(m_separator, &QComboBox::activated, this, [this] { LoadData(); });
    connect(m_decimal, &QComboBox::activated, this, [this] { LoadData(); });
    // The clicked signal is not raised by setChecked, so LoadData can show the header it found
    // without that counting as the user's choice. From the first click on, the state of the box is
    // passed to the reader.
    connect(m_header, &QCheckBox::clicked, this, [this] {
        m_headerChosen = true;
        LoadData();
    });
    return page;
}

QWizardPage* frmNewRun::MakeProblemPage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(tr("Problem"));
    page->setSubTitle(tr("Choose the kind of problem, the response variable and the inputs to keep."));
    m_category = new QComboBox(page);
    // The data of each entry is the number cast to ProblemCategory in CollectChoices, so it has to
    // agree with that enum. The position in the list does not matter, as lookups go through
    // findData and currentData.
    m_category->addItem(tr("Function Finding"), 0);
    m_category->addItem(tr("Classification"), 1);
    m_category->addItem(tr("Time Series Prediction"), 2);
    m_category->addItem(tr("Logic Synthesis"), 3);
    m_category->addItem(tr("Logistic Regression"), 4);
    m_response = new QComboBox(page);
    m_inputs = new QListWidget(page);
    m_embedding = new QSpinBox(page);
    m_embedding->setRange(1, 9999);
    m_embedding->setValue(10);
    m_delay = new QSpinBox(page);
    m_delay->setRange(1, 9999);
    m_delay->setValue(1);
    m_windowNote = new QLabel(page);
    m_windowNote->setWordWrap(true);
    m_messages[ProblemPage] = MakeMessageLabel(page);
    auto* form = new QFormLayout;
    form->addRow(tr("Problem category:"), m_category);
    form->addRow(tr("Response variable:"), m_response);
    form->addRow(tr("Inputs:"), m_inputs);
    m_embeddingLabel = new QLabel(tr("Embedding dimension:"), page);
    m_delayLabel = new QLabel(tr("Delay time:"), page);
    form->addRow(m_embeddingLabel, m_embedding);
    form->addRow(m_delayLabel, m_delay);
    form->addRow(QString(), m_windowNote);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form, 1);
    layout->addWidget(m_messages[ProblemPage]);
    // This signal also comes when ProposeCategory sets the box; m_proposing tells that case from a
    // choice of the user, which ends all further proposals.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_proposing)
            m_categoryChosen = true;
        SyncProblem();
    });
    // The category is settled first, so that the inputs are set up for the final one. SyncProblem
    // is still needed after it, because ProposeCategory often leaves the category alone, and then
    // the category's own handler does not run.
    connect(m_response, &QComboBox::currentIndexChanged, this, [this] {
        ProposeCategory();
        SyncProblem();
    });
    connect(m_embedding, &QSpinBox::valueChanged, this, [this] { ShowWindow(); });
    connect(m_delay, &QSpinBox::valueChanged, this, [this] { ShowWindow(); });
    // Brings the page into the state of its first category. The buttons of the validation page do
    // not exist yet, which SyncProblem tests for.
    SyncProblem();
    return page;
}

void frmNewRun::ProposeCategory()
{
    // A category picked by the user stays, also when another response or another file is chosen
    // later: nothing here resets m_categoryChosen.
    if (m_categoryChosen || !m_builder.HasData())
        return;
    const int index =
        m_category->findData(static_cast<int>(DataImporter::ProposedCategory(m_builder.Table(), m_response->currentIndex())));
    // The index is -1 when the list has no entry for the proposed category; the present one then
    // stays.
    if (index < 0 || index == m_category->currentIndex())
        return;
    // The handler of the category box runs inside setCurrentIndex, so the flag has to be up for
    // just this call.
    m_proposing = true;
    m_category->setCurrentIndex(index);
    m_proposing = false;
}

void frmNewRun::SyncProblem()
{
    // The response is never an input: its box is cleared and locked, and the
    // column that stops being the response becomes an input again. A time
    // series has no inputs, but a window of its past values.
    const bool timeSeries = m_category->currentData().toInt() == static_cast<int>(ProblemCategory::kTimeSeries);
    const int response = m_response->currentIndex();
    // If the response moves from column 4 to column 1, item 1 loses its check and item 4 gets one;
    // the others keep what the user set. After FillColumns m_responseShown is -1, which matches no
    // item, so no box is checked again.
    for (int i = 0; i < m_inputs->count(); ++i) {
        QListWidgetItem* item = m_inputs->item(i);
        const bool enabled = !timeSeries && i != response;
        item->setFlags(enabled ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) : Qt::NoItemFlags);
        if (i == response)
            item->setCheckState(Qt::Unchecked);
        else if (i == m_responseShown)
            item->setCheckState(Qt::Checked);
    }
    // Remembered for the next call, which has to know which column stops being the response. It
    // must come after the loop, which still needs the old value.
    m_responseShown = response;
    m_inputs->setEnabled(!timeSeries);
    // The labels are handled apart from their fields; otherwise the captions would stay on the
    // page without their boxes.
    for (QWidget* w :
         {static_cast<QWidget*>(m_embedding), static_cast<QWidget*>(m_delay), static_cast<QWidget*>(m_embeddingLabel),
          static_cast<QWidget*>(m_delayLabel), static_cast<QWidget*>(m_windowNote)})
        w->setVisible(timeSeries);
    // A series is not split into records.
    if (m_shareValidation) {
        // Disabling a radio button does not uncheck it, and CollectChoices would still read the
        // share as chosen. A second file stays open to a time series.
        if (timeSeries && m_shareValidation->isChecked())
            m_noValidation->setChecked(true);
        m_shareValidation->setEnabled(!timeSeries);
        m_share->setEnabled(!timeSeries);
    }
    ShowWindow();
    // An earlier message was about choices that have just changed.
    ShowMessage(ProblemPage, QString());
}

void frmNewRun::ShowWindow()
{
    // Cleared before the test, so that no note of an earlier series is left when the category is
    // another one.
    m_windowNote->clear();
    if (!m_builder.HasData() || m_category->currentData().toInt() != static_cast<int>(ProblemCategory::kTimeSeries))
        return;
    const int n = m_builder.Table().RowCount;
    // Embedding and delay come from the boxes, the number of values held back from the default
    // window. DefaultWindow is asked for at least 3 values, as in FillColumns, even when the table
    // is shorter.
    const runfile::TimeSeriesWindow window{m_embedding->value(), m_delay->value(),
                                           RunFileWriter::DefaultWindow(std::max(n, 3)).Held};
    // The count may fall below zero when the window does not fit the series; the note then says 0
    // records.
    const std::int64_t records = window.Records(n);
    const QString windows = tr("Each training record takes %1 past values %2 apart and predicts the next value %2 "
                               "later; the windows move on by one value. ")
                                .arg(window.Embedding)
                                .arg(window.Delay);
    m_windowNote->setText(
        windows
        + (window.Held > 0 ? tr("%1 of the %2 values are held back for testing predictions, which leaves %3 training "
                                "records.")
                                 .arg(window.Held)
                                 .arg(n)
                                 .arg(std::max<std::int64_t>(0, records))
                           : tr("The %1 values leave %2 training records.")
                                 .arg(n)
                                 .arg(std::max<std::int64_t>(0, records))));
}

QString frmNewRun::WindowNote() const { return m_windowNote->text(); }

QWizardPage* frmNewRun::MakeValidationPage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(tr("Validation Set"));
    page->setSubTitle(tr("Models are tested on records that the evolution does not see."));
    // The three buttons exclude each other without a button group because they have the same
    // parent, the page.
    m_noValidation = new QRadioButton(tr("N&o validation set"), page);
    m_shareValidation = new QRadioButton(tr("&Share of the records:"), page);
    m_fileValidation = new QRadioButton(tr("A second &file:"), page);
    m_share = new QDoubleSpinBox(page);
    // A percentage in whole numbers; CollectChoices divides it by 100, so 20 becomes a share of
    // 0.2.
    m_share->setRange(1, 90);
    m_share->setDecimals(0);
    m_share->setSuffix(QStringLiteral(" %"));
    m_share->setValue(20);
    m_validationFile = new QLineEdit(page);
    auto* browse = new QPushButton(tr("B&rowse..."), page);
    m_messages[ValidationPage] = MakeMessageLabel(page);
    m_noValidation->setChecked(true);

    auto* grid = new QFormLayout;
    grid->addRow(m_noValidation);
    grid->addRow(m_shareValidation, m_share);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_validationFile);
    fileRow->addWidget(browse);
    grid->addRow(m_fileValidation, fileRow);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(m_messages[ValidationPage]);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, tr("Open Validation File"), m_validationFile->text(), FileFilter());
        if (!path.isEmpty()) {
            m_validationFile->setText(path);
            // Picking a file also selects its option; otherwise the path would be filled in while
            // another option stayed chosen.
            m_fileValidation->setChecked(true);
        }
    });
    return page;
}

QWizardPage* frmNewRun::MakeNamePage()
{
    auto* page = new QWizardPage(this);
    page->setTitle(tr("Run Name"));
    page->setSubTitle(tr("Name the new run. You choose where to keep it when it is saved."));
    m_name = new QLineEdit(page);
    // A name is a file name: no folder separators or characters that
    // file systems refuse.
    m_name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^/\\\\:*?\"<>|]{1,120}")), m_name));
    m_messages[NamePage] = MakeMessageLabel(page);
    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), m_name);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(m_messages[NamePage]);
    return page;
}

QString frmNewRun::DataNote() const { return m_dataNote->text(); }

QString frmNewRun::RunName() const { return m_name->text().trimmed(); }

QString frmNewRun::Message() const
{
    const int id = currentId();
    // currentId is -1 while the wizard shows no page, for example before it is started; the answer
    // is then an empty text.
    return id >= 0 && id < 4 && m_messages[id] ? m_messages[id]->text() : QString();
}

void frmNewRun::ShowMessage(int page, const QString& text) { m_messages[page]->setText(text); }

bool frmNewRun::LoadData()
{
    ReadOptions options;
    if (const QString s = m_separator->currentData().toString(); !s.isEmpty())
        options.Separator = s.front();
    if (const QString d = m_decimal->currentData().toString(); !d.isEmpty())
        options.DecimalPoint = d.front();
    // Left unset until the user has clicked the box, so that the state shown from an earlier file
    // does not bind the next one.
    if (m_headerChosen)
        options.HasHeader = m_header->isChecked();
    // The file is read once: leaving its field and pressing Next read it
    // again only when it or the way to read it changed.
    const QString path = m_fileEdit->text().trimmed();
    const QFileInfo info(path);
    // The key holds all that can change the result: path, the three options, size and time of the
    // file. An unset header option gives an empty part, which differs from the "0" of an unchecked
    // box. A file saved again with another size or time is read anew.
    const QString key = QStringList{path, options.Separator ? QString(*options.Separator) : QString(),
                                    options.DecimalPoint ? QString(*options.DecimalPoint) : QString(),
                                    options.HasHeader ? QString::number(*options.HasHeader) : QString(),
                                    QString::number(info.size()),
                                    QString::number(info.lastModified().toMSecsSinceEpoch())}
                            .join(QLatin1Char('\n'));
    if (m_builder.HasData() && key == m_loadedKey)
        return true;
    // The progress dialog takes the focus from the path field, which then
    // asks for the same reading again.
    if (m_reading)
        return false;
    m_reading = true;
    // The old key goes before the reading starts: after a failure or a cancel it would otherwise
    // match again and let the page pass without a new reading.
    m_loadedKey.clear();
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    m_dataNote->clear();
    const QString error =
        RunOffThread(this, tr("Reading %1...").arg(info.fileName()), true,
                     [&](const std::function<bool(double)>& progress) {
                         // The options are copied because the progress callback exists only inside
                         // the work; the copy passes it to the reader, which thereby also hears of
                         // Cancel.
                         ReadOptions reading = options;
                         reading.Progress = progress;
                         m_builder.LoadFile(path, reading);
                     });
    m_reading = false;
    if (!error.isEmpty()) {
        ShowMessage(DataPage, error);
        return false;
    }
    // Stored only after success. The key was made before the reading, so a file that changed in
    // the meantime does not match it at the next call and is read again.
    m_loadedKey = key;
    ShowMessage(DataPage, QString());
    const RawTable& table = m_builder.Table();
    int missing = 0;
    int textColumns = 0;
    for (const ColumnSummary& column : m_builder.Columns()) {
        missing += column.Missing;
        textColumns += column.IsNumeric ? 0 : 1;
    }
    QStringList notes;
    // Picks the word by the number: 1 gives "1 record", 250 gives "250 records".
    auto count = [](qsizetype n, const QString& one, const QString& many) {
        return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
    };
    notes << QStringLiteral("%1, %2.").arg(count(table.RowCount, tr("record"), tr("records")),
                                           count(table.Labels.size(), tr("variable"), tr("variables")));
    if (table.CommentLines > 0)
        notes << (table.CommentLines == 1 ? tr("1 comment line was skipped.")
                                          : tr("%1 comment lines were skipped.").arg(table.CommentLines));
    if (table.Encoding != QLatin1String("UTF-8"))
        notes << tr("The file was read as %1 text.").arg(table.Encoding);
    // The limit counts the response too, hence one input less than variables. A wider file is not
    // refused here, since the user can still uncheck inputs on the next page.
    if (table.Labels.size() > DataImporter::MaxVariables)
        notes << tr("A run holds at most %1 variables: keep at most %2 inputs on the next page.")
                     .arg(DataImporter::MaxVariables)
                     .arg(DataImporter::MaxVariables - 1);
    if (textColumns > 0)
        notes << tr("Text values are numbered by category in alphabetical order (0, 1, 2, ...).");
    if (missing > 0)
        notes << (missing == 1 ? tr("1 value is missing") : tr("%1 values are missing").arg(missing))
                     + tr(": a number takes the average of its column, a text the most frequent category. The data "
                          "preparation can change these mappings later.");
    m_dataNote->setText(notes.join(QLatin1Char(' ')));
    m_header->setChecked(table.HasHeader);
    // The table shows the rows kept in Preview, while the note above counts records by RowCount.
    const int rows = static_cast<int>(table.Preview.size());
    // The columns must exist before the labels are set, because setHorizontalHeaderLabels fills
    // only existing columns.
    m_preview->setColumnCount(static_cast<int>(table.Labels.size()));
    m_preview->setHorizontalHeaderLabels(table.Labels);
    m_preview->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < table.Labels.size(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(table.Preview[static_cast<std::size_t>(r)][c]));
    FillColumns();
    // The file's name is proposed only for an empty box, so a name already there stays when
    // another file is read. Only the last suffix is cut: "a.b.csv" gives "a.b".
    if (m_name->text().isEmpty())
        m_name->setText(QFileInfo(m_builder.DataPath()).completeBaseName());
    return true;
}

void frmNewRun::FillColumns()
{
    // Clearing, adding and selecting would each run the response handler on lists that are only
    // half filled. With the signals blocked, ProposeCategory and SyncProblem have to be called by
    // hand below.
    const QSignalBlocker blockResponse(m_response);
    m_response->clear();
    m_inputs->clear();
    for (const ColumnSummary& column : m_builder.Columns()) {
        const QString text =
            column.IsNumeric ? column.Label : tr("%1 (text, %2 categories)").arg(column.Label).arg(column.Distinct);
        // Entry i of the response box and item i of the inputs both stand for column i of the
        // table; SyncProblem and CollectChoices use the positions as column numbers.
        m_response->addItem(text);
        auto* item = new QListWidgetItem(text, m_inputs);
        item->setCheckState(Qt::Checked);
    }
    // The items are new and all checked, so no former response is left to be checked again.
    m_responseShown = -1;
    m_response->setCurrentIndex(m_response->count() - 1); // the last column, as in most files
    // The response has to be selected before this call, because the proposal depends on its
    // column.
    ProposeCategory();
    if (m_builder.HasData()) {
        // A newly read file brings its own default embedding, and the delay goes back to 1; values
        // set for an earlier file do not carry over.
        const runfile::TimeSeriesWindow window = RunFileWriter::DefaultWindow(std::max(m_builder.Table().RowCount, 3));
        m_embedding->setValue(window.Embedding);
        m_delay->setValue(1);
    }
    // Runs even if ProposeCategory has already caused it: when the category did not change,
    // nothing else clears the box of the response.
    SyncProblem();
}

void frmNewRun::CollectChoices()
{
    // All pages are copied at each call, whichever page is shown, since the user may have gone
    // back and changed one. Pages not reached yet give their defaults.
    ImportChoices& choices = m_builder.Choices;
    choices.Category = static_cast<ProblemCategory>(m_category->currentData().toInt());
    choices.ResponseColumn = m_response->currentIndex();
    // The list is built anew, otherwise a second call would add the same columns again. With five
    // columns, response 4 and column 2 unchecked it becomes 0, 1, 3.
    choices.Inputs.clear();
    for (int i = 0; i < m_inputs->count(); ++i)
        if (i != choices.ResponseColumn && m_inputs->item(i)->checkState() == Qt::Checked)
            choices.Inputs.push_back(i);
    // A time series makes its inputs from past values, so for it an empty list is no mistake.
    m_noInputs = choices.Inputs.empty() && choices.Category != ProblemCategory::kTimeSeries;
    m_builder.Validation = m_fileValidation->isChecked()    ? ValidationChoice::SecondFile
                           : m_shareValidation->isChecked() ? ValidationChoice::Share
                                                            : ValidationChoice::None;
    m_builder.ValidationPath = m_validationFile->text().trimmed();
    m_builder.ValidationShare = m_share->value() / 100.0;
    const bool timeSeries = choices.Category == ProblemCategory::kTimeSeries;
    // For the other categories the hidden boxes still hold numbers; fixed values of 0 and 1 are
    // passed on instead.
    m_builder.Embedding = timeSeries ? m_embedding->value() : 0;
    m_builder.Delay = timeSeries ? m_delay->value() : 1;
}

bool frmNewRun::CheckProblem()
{
    CollectChoices();
    if (m_noInputs) {
        // An empty choice would mean "all inputs" to the importer.
        ShowMessage(ProblemPage, tr("Choose at least one input variable besides the response."));
        return false;
    }
    // The import of a large file takes a while: off the window's thread,
    // with a Cancel that keeps the page.
    const QString error = RunOffThread(this, tr("Checking the data..."), true,
                                       [&](const std::function<bool(double)>& progress) {
                                           m_builder.ImportTraining(progress);
                                       });
    // An empty error clears the message of an earlier try, and the page is left; any other text
    // keeps it open.
    ShowMessage(ProblemPage, error);
    return error.isEmpty();
}

bool frmNewRun::CheckValidation()
{
    CollectChoices();
    // Runs after ImportTraining, because the order of the pages leads through CheckProblem first.
    const QString error = RunOffThread(this, tr("Preparing the data sets..."), true,
                                       [&](const std::function<bool(double)>& progress) { m_builder.Prepare(progress); });
    ShowMessage(ValidationPage, error);
    return error.isEmpty();
}

bool frmNewRun::CreateRun()
{
    // The name proposed by LoadData is set by setText, which the validator does not hold back, so
    // the whole text is tested here. A name of blanks satisfies the validator but is empty once
    // trimmed.
    if (RunName().isEmpty() || !m_name->hasAcceptableInput()) {
        ShowMessage(NamePage, tr("Enter a name for the run."));
        return false;
    }
    CollectChoices();
    // The name "test" gives test.gep in the output folder; the trimmed name is used, as in the
    // test above.
    const QString path = QDir(m_outputFolder).filePath(RunName() + QStringLiteral(".gep"));
    const QString templates = TemplateFile::DefaultFolder();
    const QString error = RunOffThread(this, tr("Writing the run %1...").arg(RunName()), true,
                                       [&](const std::function<bool(double)>& progress) {
                                           m_builder.Create(templates, path, progress);
                                       });
    if (!error.isEmpty()) {
        ShowMessage(NamePage, error);
        return false;
    }
    // Set only when the run was written, so a failed or cancelled try leaves no path behind from
    // this call.
    m_createdPath = path;
    return true;
}

bool frmNewRun::validateCurrentPage()
{
    // QWizard asks this on Next and on Finish, and false keeps the page. Back does not come here,
    // so a page can be left backwards with unfinished choices.
    switch (currentId()) {
    case DataPage: return LoadData();
    case ProblemPage: return CheckProblem();
    case ValidationPage: return CheckValidation();
    case NamePage: return CreateRun();
    default: return true;
    }
}

} // namespace wizard
