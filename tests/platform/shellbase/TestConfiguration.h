/*
 * Writes key and value pairs into a configuration file, loads it at once, and then acts like a
 * pointer to the loaded settings.
 */
#pragma once
#include "platform/shellbase/ConfigurationSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <initializer_list>
#include <utility>

// A configuration loaded from a file written into a temporary folder, with
// the given settings and any further sections.
class TestConfiguration {
public:
    TestConfiguration(std::initializer_list<std::pair<const char*, QString>> settings, const QString& sections = {})
    {
        QString xml = QStringLiteral("<configuration><appSettings>");
        for (const auto& [key, value] : settings)
            xml += QStringLiteral("<add key=\"%1\" value=\"%2\"/>").arg(QString::fromUtf8(key), value.toHtmlEscaped());
        // The sections go in as they are, so they must be well-formed XML; only the setting values
        // are escaped.
        xml += QStringLiteral("</appSettings>") + sections + QStringLiteral("</configuration>");
        QFile file(m_dir.filePath(QStringLiteral("test.config.xml")));
        file.open(QIODevice::WriteOnly);
        file.write(xml.toUtf8());
        // Closing writes out what is still buffered, before Load opens the file by its name.
        file.close();
        m_configuration.Load(file.fileName());
    }

    shellbase::ConfigurationSettings* operator->() { return &m_configuration; }
    // The pointer is good only as long as this object lives.
    shellbase::ConfigurationSettings* get() { return &m_configuration; }

private:
    QTemporaryDir m_dir;
    shellbase::ConfigurationSettings m_configuration;
};
