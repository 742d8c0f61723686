#pragma once

#include "db/CipherFile.h"

#include <QByteArray>
#include <QString>

namespace qm {

// A keyed database file served to the engine as its plain image (see
// DecryptedImage) while this object lives, each page decrypted as the engine
// reads it, through a read-only file system of the program's own: reads past
// the end come back as zeros, as from a file, writes are refused and no
// journal is ever found beside it.  Pages are decrypted, not proved: prove the
// file first (AuthenticateEveryPage).  Opened with Connection::openView.
class DecryptedView {
public:
    DecryptedView(const QString& path, const FileCipher& cipher);
    ~DecryptedView();
    DecryptedView(const DecryptedView&) = delete;
    DecryptedView& operator=(const DecryptedView&) = delete;

    // The name the engine opens it by, through the file system vfsName().
    const QByteArray& name() const { return m_name; }
    // Null when the file system could not be registered.
    static const char* vfsName();

private:
    QByteArray m_name;
};

} // namespace qm
