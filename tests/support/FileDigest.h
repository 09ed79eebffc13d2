#pragma once
// A file's bytes as one digest, for the tests that find a file as it was
// after work that was stopped or cancelled.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

namespace testsupport {

// The SHA-256 of the file's bytes, in hexadecimal: equal digests, equal
// bytes. Empty when the file cannot be read.
inline QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace testsupport
