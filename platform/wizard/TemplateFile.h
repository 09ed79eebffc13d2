#pragma once
#include <QObject>
#include <QString>

namespace wizard {

// "MRVN5RunWizard.TemplateFile": answers the default run that a new run (or
// the functions panel's "Default" button) starts from.
class TemplateFile final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Folder READ Folder WRITE SetFolder)
public:
    explicit TemplateFile(QObject* parent = nullptr);

    // The path of the default run for the category (0 function finding,
    // 1 classification, 2 time series, 3 logic synthesis, 4 logistic
    // regression: the function-finding run). There is one default run per
    // category, so the number of inputs does not change the answer.
    Q_INVOKABLE QString GetTemplatePath(int terminalCount, int problemCategory) const;

    static QString FileName(int problemCategory);

    // The templates folder: beside the program, or under MRVN_BIN_DIR.
    QString Folder() const { return m_folder; }
    void SetFolder(const QString& folder) { m_folder = folder; }
    static QString DefaultFolder();

private:
    QString m_folder;
};

} // namespace wizard
