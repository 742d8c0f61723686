#pragma once

#include "storage/FileCipher.h"

#include <QByteArray>
#include <QString>

namespace qm {

// A keyed database file served to the engine as its plaintext while this
// object lives (page 1 beginning with the plain header's text, every page
// keeping its reserve), each page decrypted as the engine reads it, through a
// read-only file system of the program's own: reads past the end come back
// as zeros, as from a file, writes are refused and no journal is ever found
// beside it.  Pages are decrypted, not proved: the file's account proves
// them (StoredContentProblem).  Opened with Connection::openView.
class DecryptedView {
public:
    DecryptedView(const QString& path, const FileCipher& cipher);
    ~DecryptedView();
    DecryptedView(const DecryptedView&) = delete;
    DecryptedView& operator=(const DecryptedView&) = delete;

    // The name the engine opens it by, through the file system vfsName().
    const QByteArray& name() const { return m_name; }
    // The file served and its cipher.
    const QString& path() const { return m_path; }
    const FileCipher& cipher() const { return m_cipher; }
    // Null when the file system could not be registered.
    static const char* vfsName();

private:
    QByteArray m_name;
    QString m_path;
    FileCipher m_cipher;
};

} // namespace qm
