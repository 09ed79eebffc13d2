#pragma once
#include <QDialog>

#include <vector>

class QLineEdit;
class QPushButton;

namespace datapanel {

// "Delete Records": the record IDs to delete, typed separated by blanks and
// checked against 1 .. the run's highest record ID. OK stays open with a
// message until the text is valid; Cancel and the close box delete nothing.
class frmDeleteRecord final : public QDialog {
    Q_OBJECT
public:
    explicit frmDeleteRecord(QWidget* owner = nullptr);

    void Init(long highestRecordId);
    // The validated IDs as typed (in order, repeats kept); empty when the
    // text is not valid.
    std::vector<long> RecordIDs() const;
    bool OKPressed() const { return m_okPressed; }

    QLineEdit* txtMin = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void OnOk();

    long m_maximum = 0;
    bool m_okPressed = false;
};

} // namespace datapanel
