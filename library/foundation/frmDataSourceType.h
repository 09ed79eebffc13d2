#pragma once
#include <QDialog>

class QRadioButton;

namespace foundation {

// Asks which kind of data source the user wants to read. OK and Cancel only
// hide the dialog, so the caller reads the answer before deleting it.
class frmDataSourceType : public QDialog {
    Q_OBJECT
public:
    enum Kind {
        TextFile = 0,
        DatabaseOrExcel = 1,
        MorvaneFile = 2
    };

    explicit frmDataSourceType(QWidget* owner = nullptr);

    bool OKPressed() const { return m_okPressed; }
    // 2 for the third option, else 1 for the second, else 0.
    long DataSourceType() const;
    // "0", "1" or "2" chooses that option; any other text the first.
    void SetDataSourceType(const QString& kind);

private:
    void Answer(bool ok);

    QRadioButton* m_options[3] = {};
    bool m_okPressed = false;
};

} // namespace foundation
