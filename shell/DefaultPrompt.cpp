/*
 * Turns each kind of prompt into one ShowMessage call with fitting flags and the application
 * title. Resource variants first fetch or format their text, and raise error 91 when no resources
 * are set. Yes/no questions reduce the answer to a bool, while the show and yes/no/cancel forms
 * return it as it came.
 */
#include "shell/DefaultPrompt.h"

#include "interfaces/IResources.h"
#include "interfaces/MrvnError.h"
#include "shell/MsgBoxHelper.h"

namespace shell {

DefaultPrompt::DefaultPrompt(MsgBoxHelper& boxes, const IResources* resources, QString appName)
    : m_boxes(boxes)
    , m_resources(resources)
    , m_appName(std::move(appName))
{}

QString DefaultPrompt::Text(const QString& key) const
{
    // Resources may be null at construction and set later through SetResources, so this is tested
    // on each use.
    if (!m_resources)
        throw MrvnError(91, "DefaultPrompt", "Object variable not set: no resources");
    return m_resources->Text(key);
}

long DefaultPrompt::PromptShow(const QString& prompt, long flags)
{
    return m_boxes.ShowMessage(prompt, flags, m_appName);
}

long DefaultPrompt::PromptShowRes(const QString& key, long flags)
{
    return m_boxes.ShowMessage(Text(key), flags, m_appName);
}

bool DefaultPrompt::PromptQuestion(const QString& prompt)
{
    // Any answer other than Yes counts as false.
    return m_boxes.ShowMessage(prompt, MsgBoxHelper::YesNo | MsgBoxHelper::Question, m_appName)
           == MsgBoxHelper::AnswerYes;
}

void DefaultPrompt::PromptInfo(const QString& prompt)
{
    m_boxes.ShowMessage(prompt, MsgBoxHelper::Information, m_appName);
}

void DefaultPrompt::PromptInfoRes(const QString& key)
{
    m_boxes.ShowMessage(Text(key), MsgBoxHelper::Information, m_appName);
}

void DefaultPrompt::PromptInfoResFormat(const QString& key, const QVariantList& arguments)
{
    // Comes before the resources test, so an unsuitable count returns quietly even when no
    // resources are set.
    if (arguments.isEmpty() || arguments.size() > 4)
        return;
    if (!m_resources)
        throw MrvnError(91, "DefaultPrompt", "Object variable not set: no resources");
    // Here the arguments go to Format as separate items, unlike in the two question variants
    // below: two arguments arrive as a list of two.
    m_boxes.ShowMessage(m_resources->Format(key, arguments), MsgBoxHelper::Information, m_appName);
}

void DefaultPrompt::PromptWarn(const QString& prompt)
{
    // Warnings carry the Critical flag.
    m_boxes.ShowMessage(prompt, MsgBoxHelper::Critical, m_appName);
}

void DefaultPrompt::PromptWarnRes(const QString& key)
{
    m_boxes.ShowMessage(Text(key), MsgBoxHelper::Critical, m_appName);
}

bool DefaultPrompt::PromptQuestionResFormat(const QString& key, const QVariantList& arguments)
{
    if (!m_resources)
        throw MrvnError(91, "DefaultPrompt", "Object variable not set: no resources");
    // The whole argument array travels as the one argument.
    return m_boxes.ShowMessage(m_resources->Format(key, {QVariant(arguments)}),
                               MsgBoxHelper::YesNo | MsgBoxHelper::Question, m_appName)
           == MsgBoxHelper::AnswerYes;
}

long DefaultPrompt::PromptYesNoCancelResFormat(const QString& key, const QVariantList& arguments)
{
    if (!m_resources)
        throw MrvnError(91, "DefaultPrompt", "Object variable not set: no resources");
    // Two arguments reach Format as a list of one item, itself a list of two. The raw answer is
    // returned because a bool could not tell No from Cancel.
    return m_boxes.ShowMessage(m_resources->Format(key, {QVariant(arguments)}), MsgBoxHelper::YesNoCancel, m_appName);
}

} // namespace shell
