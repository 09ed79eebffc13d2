/*
 * Offers three kinds of data source as radio buttons and keeps the user's choice for the caller.
 * The button's index, the Kind value and the digit accepted by SetDataSourceType are the same
 * number, so the three must change together. A caller may preset a kind, runs the dialog, then
 * reads OKPressed and DataSourceType.
 */
#include "library/foundation/frmDataSourceType.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace foundation {

frmDataSourceType::frmDataSourceType(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDataSourceType"));
    setWindowTitle(tr("Choose the Type of Data Source"));
    // Twips to pixels: 402 by 128.
    setFixedSize(6030 / 15, 1920 / 15);

    auto* layout = new QVBoxLayout(this);
    const char* captions[3] = {"Text File", "Database or Excel", "Morvane File"};
    for (int i = 0; i < 3; ++i) {
        // The shared parent makes the buttons exclusive, so checking one clears the others.
        m_options[i] = new QRadioButton(tr(captions[i]), this);
        m_options[i]->setObjectName(QStringLiteral("optKind%1").arg(i));
        layout->addWidget(m_options[i]);
    }
    m_options[0]->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(cancel, &QPushButton::clicked, this, [this] { Answer(false); });
}

long frmDataSourceType::DataSourceType() const
{
    if (m_options[2]->isChecked())
        return MorvaneFile;
    if (m_options[1]->isChecked())
        return DatabaseOrExcel;
    return TextFile;
}

void frmDataSourceType::SetDataSourceType(const QString& kind)
{
    // Only an exact "1" or "2" moves the index; an empty text or "7" leaves the first option.
    int index = 0;
    if (kind == QLatin1String("1"))
        index = 1;
    else if (kind == QLatin1String("2"))
        index = 2;
    m_options[index]->setChecked(true);
}

void frmDataSourceType::Answer(bool ok)
{
    // Stored before accept() or reject(), since these end exec() and signal listeners that may
    // read it.
    m_okPressed = ok;
    // Hidden, not closed: the caller reads the choice afterwards.
    ok ? accept() : reject();
}

} // namespace foundation
