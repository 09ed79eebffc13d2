/*
 * Builds a small dialog that takes record IDs as free text and lets it through only once it passes
 * the check. Init has to supply the highest ID before the user presses OK, because the limit
 * starts at 0. OnOk and RecordIDs each run the same check on the current text, so no parsed list
 * is stored between them.
 */
#include "library/data/frmDeleteRecord.h"

#include "library/data/DataPanelRules.h"
#include "library/foundation/HelpControl.h"
#include "library/foundation/LocalizationLib.h"
#include "library/foundation/UserPromptLib.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace datapanel {

frmDeleteRecord::frmDeleteRecord(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDeleteRecord"));
    setWindowTitle(QStringLiteral("Delete Records"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Record IDs:"), this));
    txtMin = new QLineEdit(this);
    txtMin->setObjectName(QStringLiteral("txtMin"));
    row->addWidget(txtMin, 1);
    layout->addLayout(row);
    auto* hint = new QLabel(QStringLiteral("(Separate IDs by spaces, e.g. 5 9 7)"), this);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    auto* buttons = new QHBoxLayout;
    auto* help = new foundation::HelpControl(this);
    // The help control asks for its topic through this signal, and the handler writes the context
    // back into it.
    connect(help, &foundation::HelpControl::SetContext, this,
            [help] { help->SetContextText(QStringLiteral("location=deleterecord")); });
    buttons->addWidget(help);
    buttons->addStretch();
    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        m_okPressed = false;
        reject();
    });
}

void frmDeleteRecord::Init(long highestRecordId) { m_maximum = highestRecordId; }

// One bad entry empties the whole result: with a highest ID of 8, "5 9 7" gives no IDs, not 5 and
// 7.
std::vector<long> frmDeleteRecord::RecordIDs() const
{
    const RecordIdCheck check =
        CheckRecordIds(txtMin->text(), m_maximum, foundation::LocalizationLib::GetDecimalSeparator());
    return check.Ok ? check.Ids : std::vector<long>{};
}

void frmDeleteRecord::OnOk()
{
    const RecordIdCheck check =
        CheckRecordIds(txtMin->text(), m_maximum, foundation::LocalizationLib::GetDecimalSeparator());
    if (!check.Ok) {
        // Every refusal says why; the text stays for the user to correct.
        foundation::UserPromptLib::PromptInfo(check.Message);
        return;
    }
    // Set before accept(), whose signals may run handlers that already read OKPressed().
    m_okPressed = true;
    accept();
}

} // namespace datapanel
