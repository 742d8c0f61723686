#include "db/JudgedFile.h"

#include "storage/FileHeader.h"
#include "storage/StoredContent.h"
#include "storage/UnusedParts.h"

#include <system_error>

namespace qm {

JudgedFile::JudgedFile(const QString& path, const QString& key, const FirstPage& proved,
                       const QString& named)
    : m_path(path), m_first(ProvedFirstPage(path, key, proved)) {
    // No engine reads a file whose header the program never writes.
    RequireProgramHeader(m_first, named);
    if (m_first.cipher) {
        // The pages as proved, not decrypted and proved a second time by the
        // engine's cipher, and the key not derived again.
        m_view.emplace(path, *m_first.cipher);
        m_connection.openView(*m_view);
    } else {
        m_connection.open(path, key, m_first);
    }
}

QString JudgedFile::contentProblem() const {
    return m_first.cipher ? StoredContentProblem(m_path, *m_first.cipher) : QString();
}

std::future<QString> JudgedFile::contentProblemBeside() const {
    const auto account = [this] {
        struct Release {
            ~Release() { FileCipher::releaseThreadContexts(); }
        } release;
        return contentProblem();
    };
    try {
        return std::async(std::launch::async, account);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, account);
    }
}

void JudgedFile::noteUnusedParts() const {
    if (m_first.cipher)
        NoteUnusedParts(m_path, m_first);
}

} // namespace qm
