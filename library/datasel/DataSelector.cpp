/*
 * Builds the widget that picks a delimited text file and turns the state of its controls into a
 * source descriptor. Browse asks for a path and passes it to ChooseFile, which reads the head of
 * the file, lets GuessLayout preset the separator and names boxes, shows a preview and then emits
 * the signals. The controls themselves are the only store of the choice: Source and Layout read
 * them afresh on each call. An empty path box means that no file is chosen.
 */
#include "library/datasel/DataSelector.h"

#include "platform/wizard/DataFileReader.h"
#include "platform/wizard/TextRecords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace datasel {

namespace {
constexpr int kPreviewLines = 8;
// 65536 bytes, an upper bound on what ChooseFile reads for guessing, however large the file is.
constexpr qint64 kSniffBytes = 64 * 1024;
// The records of a file's head that its separator and names line are guessed from.
constexpr int kGuessRecords = 20;
} // namespace

DataSelector::DataSelector(QWidget* parent) : QWidget(parent)
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto* fileRow = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txtFile"));
    m_path->setReadOnly(true);
    m_path->setPlaceholderText(QStringLiteral("Choose a text file"));
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("cmdFile"));
    m_browse->setToolTip(QStringLiteral("Choose the text file"));
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_browse);
    top->addLayout(fileRow);

    auto* form = new QFormLayout;
    m_separator = new QComboBox(this);
    m_separator->setObjectName(QStringLiteral("cmbSeparator"));
    const QStringList captions = SeparatorCaptions();
    // Items are added in code order, so an item's index equals its separator code. Reset and
    // GuessLayout rely on this when they pass a code to setCurrentIndex.
    for (int code = 0; code < captions.size(); ++code)
        m_separator->addItem(captions[code], code);
    m_separator->setCurrentIndex(separator::kComma);
    form->addRow(QStringLiteral("Separator:"), m_separator);
    m_names = new QCheckBox(QStringLiteral("First line holds the variable names"), this);
    m_names->setObjectName(QStringLiteral("chkNames"));
    form->addRow(QString(), m_names);
    m_layout = new QComboBox(this);
    m_layout->setObjectName(QStringLiteral("cmbLayout"));
    // The cast is needed because QVariant has no constructor for long, and the call would be
    // ambiguous without it. Layout converts the value back.
    m_layout->addItem(QStringLiteral("One record per line"), qlonglong(layout::kRecordsInRows));
    m_layout->addItem(QStringLiteral("One record per column"), qlonglong(layout::kRecordsInColumns));
    form->addRow(QStringLiteral("Records:"), m_layout);
    top->addLayout(form);
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("txtPreview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    top->addWidget(m_preview, 1);

    // Connected only after the boxes are filled, so construction emits no SourceChanged. Later
    // changes emit it even while no file is chosen, so a receiver must expect a null Source().
    connect(m_browse, &QPushButton::clicked, this, &DataSelector::Browse);
    connect(m_separator, &QComboBox::currentIndexChanged, this, [this] { emit SourceChanged(); });
    connect(m_names, &QCheckBox::toggled, this, [this] { emit SourceChanged(); });
    connect(m_layout, &QComboBox::currentIndexChanged, this, [this] { emit SourceChanged(); });
}

void DataSelector::Reset()
{
    // The blockers keep the three boxes from emitting SourceChanged while they are put back, so a
    // caller of Reset gets no signal and has to refresh its own state.
    const QSignalBlocker b1(m_separator), b2(m_names), b3(m_layout);
    m_path->clear();
    m_path->setToolTip(QString());
    m_separator->setCurrentIndex(separator::kComma);
    m_names->setChecked(false);
    m_layout->setCurrentIndex(0);
    m_preview->clear();
}

std::shared_ptr<ISourceDescriptor> DataSelector::Source() const
{
    if (m_path->text().isEmpty())
        return nullptr;
    // A new descriptor is built on each call. It is a snapshot: later changes in the controls do
    // not reach one already handed out. The record layout is not part of it and has to be asked
    // for through Layout.
    auto source = std::make_shared<SourceDescriptor>();
    source->SourceKind = sourcekind::kTextFile;
    source->Path = m_path->text();
    source->Names = m_names->isChecked();
    source->Separator = m_separator->currentData().toLongLong();
    return source;
}

long DataSelector::Layout() const { return long(m_layout->currentData().toLongLong()); }

void DataSelector::Browse()
{
    const QString path =
        AskFileHook ? AskFileHook()
                    : QFileDialog::getOpenFileName(this, QStringLiteral("Choose the Text File"), QString(),
                                                   QStringLiteral("Text files (*.txt *.dat *.csv);;All files (*)"));
    // An empty path means the dialog was cancelled, and the former choice stays.
    if (!path.isEmpty())
        ChooseFile(path);
}

namespace {

// Whether a cell reads as a number (a decimal comma too).
bool IsNumber(const QString& cell)
{
    bool ok = false;
    QString(cell.trimmed()).replace(u',', u'.').toDouble(&ok);
    return ok;
}

} // namespace

void DataSelector::GuessLayout(const QString& text)
{
    // The records of the head: blank lines and comment lines hold none.
    QStringList records;
    for (const QString& line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(u'#'))
            records.append(line);
        if (records.size() >= kGuessRecords)
            break;
    }
    const QString firstLine = records.value(0);
    // A first line with pipes and none of the other marks settles the separator at once, without
    // the table reader. Names are then assumed when no cell of the first record is a number.
    if (firstLine.contains(u'|') && !firstLine.contains(u',') && !firstLine.contains(u';')
        && !firstLine.contains(u'\t')) {
        m_separator->setCurrentIndex(separator::kPipe);
        bool anyNumber = false;
        for (const QString& cell : wizard::FirstTextRecord(text, QLatin1Char('|')))
            anyNumber = anyNumber || IsNumber(cell);
        m_names->setChecked(!anyNumber);
        return;
    }
    // The first records decide, as the table reader reads them; a later record
    // it would refuse (too short, a number out of range, a quote left open)
    // says nothing of the names line, so fewer records are tried before the
    // first two alone.
    for (const qsizetype count : {records.size(), qsizetype(kGuessRecords / 4), qsizetype(2)}) {
        if (count > records.size() || count < 1)
            continue;
        try {
            const wizard::RawTable table = wizard::DataFileReader::Parse(records.mid(0, count).join(u'\n') + u'\n');
            const int code = table.Separator == QChar(u' ') ? separator::kSpace : SeparatorCode(table.Separator);
            // A separator without a code leaves the box as it was.
            if (code >= 0)
                m_separator->setCurrentIndex(code);
            m_names->setChecked(table.HasHeader);
            return;
        } catch (const std::exception&) {
            // Fewer records next.
        }
    }
    // Not a table the reader knows: the first line's most frequent separator,
    // and names when its first record holds no number.
    int best = separator::kComma;
    qsizetype most = 0;
    for (const int code : {separator::kTab, separator::kSemicolon, separator::kComma, separator::kPipe}) {
        const qsizetype n = firstLine.count(SeparatorToString(code));
        // The strict comparison lets the earlier candidate win a tie: "1;2,5;3,5" has two
        // semicolons and two commas, and the semicolon is taken, which suits decimal commas.
        if (n > most) {
            most = n;
            best = code;
        }
    }
    // Blanks count only when none of the four marks occurs, since they are common inside names and
    // values. Trimming first ignores those at the ends of the line.
    if (most == 0 && firstLine.trimmed().contains(u' '))
        best = separator::kSpace;
    m_separator->setCurrentIndex(best);
    bool anyNumber = false;
    for (const QString& cell : wizard::FirstTextRecord(text, SeparatorToString(best).front()))
        anyNumber = anyNumber || IsNumber(cell);
    m_names->setChecked(!firstLine.isEmpty() && !anyNumber);
}

bool DataSelector::ChooseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray head = file.read(kSniffBytes);
    // Guess from whole lines only.
    if (!file.atEnd()) {
        // Cutting after the last line feed also avoids ending in the middle of a UTF-8 character.
        // A head without a line feed is kept whole.
        const qsizetype end = head.lastIndexOf('\n');
        if (end > 0)
            head.truncate(end + 1);
    }
    {
        // The guess changes up to two boxes while the path box still shows the old file. Blocking
        // their signals spares receivers that mixed state; the single SourceChanged below comes
        // once everything fits together.
        const QSignalBlocker b1(m_separator), b2(m_names);
        GuessLayout(QString::fromUtf8(head));
    }
    // Has to come before ShowPreview, which reads the file named in the path box.
    m_path->setText(QFileInfo(path).absoluteFilePath());
    m_path->setToolTip(m_path->text());
    ShowPreview();
    emit FileChosen();
    emit SourceChanged();
    return true;
}

void DataSelector::ShowPreview()
{
    QFile file(m_path->text());
    QStringList lines;
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd() && lines.size() < kPreviewLines)
            lines.append(QString::fromUtf8(file.readLine()).trimmed());
    }
    m_preview->setPlainText(lines.join(u'\n'));
}

} // namespace datasel
