#pragma once
#include <QString>
#include <QVariantList>

class IResources;

namespace shell {

class MsgBoxHelper;

// The shell's prompts: plain, question, information and warning, each with a
// text or with a resource key, titled with the application title.
class DefaultPrompt final {
public:
    DefaultPrompt(MsgBoxHelper& boxes, const IResources* resources, QString appName);

    QString AppName() const { return m_appName; }
    void SetAppName(const QString& name) { m_appName = name; }
    void SetResources(const IResources* resources) { m_resources = resources; }

    long PromptShow(const QString& prompt, long flags);
    long PromptShowRes(const QString& key, long flags);
    bool PromptQuestion(const QString& prompt);
    void PromptInfo(const QString& prompt);
    void PromptInfoRes(const QString& key);
    // One to four arguments; with none or more than four nothing is shown.
    void PromptInfoResFormat(const QString& key, const QVariantList& arguments);
    void PromptWarn(const QString& prompt);
    void PromptWarnRes(const QString& key);
    bool PromptQuestionResFormat(const QString& key, const QVariantList& arguments);
    long PromptYesNoCancelResFormat(const QString& key, const QVariantList& arguments);

private:
    QString Text(const QString& key) const;

    MsgBoxHelper& m_boxes;
    const IResources* m_resources;
    QString m_appName;
};

} // namespace shell
