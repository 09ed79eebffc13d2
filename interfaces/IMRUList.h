#pragma once
#include <QString>
#include <QVariant>

// The recent-documents list. It keeps itself between program runs in the
// user settings.
class IMRUList {
public:
    virtual ~IMRUList() = default;

    virtual long Capacity() const = 0;
    virtual void SetCapacity(long value) = 0;
    // Records a document as the newest entry; an entry of the same path moves
    // to the front. extra (the problem category of a run) is kept with the
    // entry; an empty extra keeps what the entry had.
    virtual void Add(const QString& name, const QString& path, const QVariant& extra = QVariant()) = 0;
    virtual void Remove(const QString& path) = 0;
    // Restarts the walk of NextItem.
    virtual void Reset() = 0;
    // Delivers the next entry in display order (newest first); False when the
    // walk is over.
    virtual bool NextItem(QString& name, QString& path, QVariant& extra) = 0;
    // The entries as HTML links "<a href='#MRU#path'>name</a><br>", newest
    // first; empty for an empty list.
    virtual QString Html() const = 0;
};
