#pragma once
#include <QString>

class IBaseSetter;
class IConfiguration;

namespace shell {

class UserSettings;

// Stores and restores a form's properties by name in the user settings,
// section "<Form>.Properties"; the names to store come from
// //configuration/<Form>/Settings/add.
class BaseSettings final {
public:
    BaseSettings(UserSettings& settings, const IConfiguration* configuration);

    // True when stored values were found and applied.
    bool Load(const QString& formName, IBaseSetter* form);
    // False when no form is given.
    bool Save(const QString& formName, IBaseSetter* form);

private:
    UserSettings& m_settings;
    const IConfiguration* m_configuration;
};

} // namespace shell
