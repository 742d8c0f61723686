#pragma once

// The plain database engine of the system (its sqlite3 shell, a newer
// engine than the encrypted one the program opens files with) as an
// oracle: its full check, which knows more than the encrypted engine's, run
// on plaintext copies of the program's files.
#include "core/ProgramFolder.h"
#include "storage/DecryptedPages.h"
#include "storage/FirstPage.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace qm::test {

// Runs `script` (SQL and the shell's dot commands, a line each) in the
// plain shell: the lines it wrote, its errors among them, and a last line
// "exit code N" when it failed.
inline QStringList PlainShell(const QString& script, const QStringList& arguments = {}) {
#ifndef QUILLMERE_SQLITE3_SHELL
    Q_UNUSED(script);
    Q_UNUSED(arguments);
    ADD_FAILURE() << "no sqlite3 shell was found when the tests were configured";
    return {QStringLiteral("no shell")};
#else
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral(QUILLMERE_SQLITE3_SHELL),
                QStringList{QStringLiteral("-batch")} + arguments);
    if (!shell.waitForStarted()) {
        ADD_FAILURE() << "the sqlite3 shell did not start";
        return {QStringLiteral("no shell")};
    }
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        lines << QStringLiteral("exit code %1").arg(shell.exitCode());
    return lines;
#endif
}

// The file at `path`, encrypted with the program's key, written at `plain`
// as a plain database: every page decrypted, page 1 with the plain header,
// each page's reserve kept (the header names it, so the engine reads past
// it).  A page that does not prove is written as zeros.
inline void WritePlainCopy(const QString& path, const QString& plain) {
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    ASSERT_TRUE(first.cipher.has_value());
    DecryptedPages pages(path, *first.cipher);
    QFile out(plain);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const int size = first.cipher->pageSize();
    for (qint64 number = 1; number <= pages.layout().pages; ++number) {
        const unsigned char* page = pages.page(std::uint32_t(number));
        const QByteArray bytes =
            page ? QByteArray(reinterpret_cast<const char*>(page), size) : QByteArray(size, '\0');
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
}

// `sql` run by the plain engine on a plaintext copy of the encrypted file at
// `path`: its output's lines.
inline QStringList PlainEngineOn(const QString& path, const QString& sql) {
    const QString plain = path + QStringLiteral(".plain");
    WritePlainCopy(path, plain);
    const QStringList said = PlainShell(sql + u'\n', {QStringLiteral("-readonly"), plain});
    QFile::remove(plain);
    return said;
}

// The plain engine's full check of the encrypted file at `path`, its lines
// joined by '|': "ok" for a sound file.
inline QString PlainIntegrityOf(const QString& path) {
    return PlainEngineOn(path, QStringLiteral("PRAGMA integrity_check(1000);")).join(u'|');
}

} // namespace qm::test
