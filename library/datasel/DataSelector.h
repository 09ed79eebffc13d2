#pragma once
#include "library/datasel/DataSources.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace datasel {

// Chooses a delimited text file as a data source: the file, its separator,
// whether its first line holds the variable names and whether its records
// stand in lines or in columns. Choosing a file guesses the separator and the
// names line from its first lines; the user can change both.
class DataSelector final : public QWidget {
    Q_OBJECT
public:
    explicit DataSelector(QWidget* parent = nullptr);

    void Reset();
    QString SettingsKey() const { return m_settingsKey; }
    void SetSettingsKey(const QString& key) { m_settingsKey = key; }
    // The chosen file, or null when none is chosen.
    std::shared_ptr<ISourceDescriptor> Source() const;
    // layout::kRecordsInRows or kRecordsInColumns.
    long Layout() const;
    // Chooses a file as the "..." button does; false when it cannot be read.
    bool ChooseFile(const QString& path);
    // Asks for the file; the default shows the open-file dialog.
    std::function<QString()> AskFileHook;

    QLineEdit* PathBox() const { return m_path; }
    QPushButton* BrowseButton() const { return m_browse; }
    QComboBox* SeparatorBox() const { return m_separator; }
    QCheckBox* NamesBox() const { return m_names; }
    QComboBox* LayoutBox() const { return m_layout; }
    QPlainTextEdit* PreviewBox() const { return m_preview; }

signals:
    void FileChosen();
    void SourceChanged();

private:
    void Browse();
    void ShowPreview();
    // Sets the separator and the names line from the head of a file.
    void GuessLayout(const QString& text);

    QString m_settingsKey;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QComboBox* m_separator = nullptr;
    QCheckBox* m_names = nullptr;
    QComboBox* m_layout = nullptr;
    QPlainTextEdit* m_preview = nullptr;
};

} // namespace datasel
