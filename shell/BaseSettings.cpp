/*
 * Copies named form properties to and from the user settings. Save takes the names from the
 * configuration, while Load applies whatever the section holds, without consulting the
 * configuration.
 */
#include "shell/BaseSettings.h"

#include "interfaces/IBaseSetter.h"
#include "interfaces/IConfiguration.h"
#include "interfaces/MrvnError.h"
#include "shell/UserSettings.h"

namespace shell {

BaseSettings::BaseSettings(UserSettings& settings, const IConfiguration* configuration)
    : m_settings(settings)
    , m_configuration(configuration)
{}

bool BaseSettings::Load(const QString& formName, IBaseSetter* form)
{
    const auto values = m_settings.GetAll(formName + QStringLiteral(".Properties"));
    // Checked before the form, so a null form with nothing stored gives false instead of raising.
    if (values.empty())
        return false;
    if (!form)
        throw MrvnError(13, "BaseSettings::Load", "Type mismatch: the form has no named properties");
    for (const auto& [name, value] : values)
        form->SetValue(name, value, IBaseSetter::CallLet);
    return true;
}

bool BaseSettings::Save(const QString& formName, IBaseSetter* form)
{
    if (!form)
        return false;
    if (!m_configuration)
        throw MrvnError(91, "BaseSettings::Save", "Object variable not set: no configuration");
    // For a form named Main this selects //configuration/Main/Settings/add, and the values go to
    // section Main.Properties.
    const auto names =
        m_configuration->SelectNodes(QStringLiteral("//configuration/") + formName + QStringLiteral("/Settings/add"));
    for (int i = 0; i < names.Count(); ++i) {
        const QString name = names.ItemAt(i);
        // Values are stored as text, so Load hands the form whatever GetAll returns for that text.
        // An error partway leaves the earlier names already saved.
        m_settings.Save(formName + QStringLiteral(".Properties"), name,
                        form->GetValue(name, IBaseSetter::CallGet).toString());
    }
    return true;
}

} // namespace shell
