#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qm::test {

// The files a scenario prepares and checks.  Paths begin with `{program}`,
// the scenario's program folder, or `{scratch}`, a temporary folder of the
// scenario's own, so a scenario never touches a file outside them.  Every
// step throws StepFailure when it cannot be done.
class FileSteps {
public:
    // The path with its placeholders replaced; `programFolder` is asked for
    // only when the path names it.
    template <class ProgramFolder>
    QString path(const QString& written, ProgramFolder programFolder) const {
        return expand(written, written.contains(kProgram) ? programFolder() : QString());
    }
    // As `path`, for a chooser's answer: any path, placeholders optional.
    template <class ProgramFolder>
    QString choice(const QString& written, ProgramFolder programFolder) const {
        return replace(written, written.contains(kProgram) ? programFolder() : QString());
    }

    void copy(const QString& from, const QString& to) const;
    // Writes what the backup window would write for that file.
    void compress(const QString& from, const QString& to) const;
    void write(const QString& path, const QString& text) const;
    void damage(const QString& path, qint64 offset) const;
    void truncate(const QString& path, qint64 size) const;

    void expectEqual(const QString& path, const QString& other) const;
    void expectExists(const QString& path, bool exists) const;
    // The file holds exactly these bytes.
    void expectHolds(const QString& path, const QByteArray& bytes) const;

    static inline const QString kProgram = QStringLiteral("{program}");
    static inline const QString kScratch = QStringLiteral("{scratch}");

private:
    QString expand(const QString& written, const QString& programFolder) const;
    QString replace(const QString& written, const QString& programFolder) const;

    QTemporaryDir m_scratch;
};

} // namespace qm::test
