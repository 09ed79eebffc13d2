#pragma once
#include "interfaces/IMRUList.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace shellbase {

// The recent-documents list, newest first, kept in the per-user settings
// (application "Morvane 5.0" unless told otherwise, section
// "RecentDocuments": "Count", then "<i>.Name", "<i>.Path", "<i>.Extra" for
// i = 1..Count, newest first). Every change is written at once.
class RecentDocumentList final : public IMRUList {
public:
    static constexpr long DefaultCapacity = 8;

    explicit RecentDocumentList(QString application = QStringLiteral("Morvane 5.0"),
                                QString section = QStringLiteral("RecentDocuments"));

    long Capacity() const override { return m_capacity; }
    // Shrinking drops the oldest entries; a value below 0 counts as 0.
    void SetCapacity(long value) override;
    void Add(const QString& name, const QString& path, const QVariant& extra = QVariant()) override;
    void Remove(const QString& path) override;
    void Reset() override { m_cursor = 0; }
    bool NextItem(QString& name, QString& path, QVariant& extra) override;
    QString Html() const override;

    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        QString Name;
        QString Path;
        QVariant Extra;
    };

    void Load();
    void Save() const;
    void Trim();

    QString m_application;
    QString m_section;
    long m_capacity = DefaultCapacity;
    std::vector<Entry> m_entries;
    std::size_t m_cursor = 0;
};

} // namespace shellbase
