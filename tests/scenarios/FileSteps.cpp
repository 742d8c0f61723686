/*
 * Carries out a scenario's file steps. Each step reads whole files into memory, changes or
 * compares their bytes, and writes the result back over the file. Any open, read, write or flush
 * error becomes a StepFailure that names the path. Paths first go through expand, which needs a
 * leading {program} or {scratch}, or through replace, where placeholders are optional. Both
 * substitute the program folder and this object's own temporary folder, and reject any other
 * lowercase word in braces. The comparison steps report the index of the first byte that differs,
 * so a failure says where two files part.
 */
#include "FileSteps.h"

#include "StepFailure.h"
#include "setup/Huffman.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace qm::test {

namespace {

// Every step reads through here. A file that cannot be opened fails the step with Qt's error text
// for it, rather than yielding an empty array.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StepFailure{
            QStringLiteral("the file \"%1\" cannot be read: %2").arg(path, file.errorString())};
    return file.readAll();
}

// Truncate keeps a shorter write from leaving the old file's tail behind. A write that stores
// fewer bytes than given, or a flush that fails, counts as a failed write just as a failed open
// does.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        throw StepFailure{
            QStringLiteral("the file \"%1\" cannot be written: %2").arg(path, file.errorString())};
}

} // namespace

QString FileSteps::replace(const QString& written, const QString& programFolder) const {
    QString path = written;
    // The temporary folder is checked only when the path uses it. A QTemporaryDir that could not
    // be created therefore fails only those steps that need {scratch}.
    if (path.contains(kScratch)) {
        if (!m_scratch.isValid())
            throw StepFailure{QStringLiteral("no temporary folder for {scratch}")};
        path.replace(kScratch, m_scratch.path());
    }
    // Callers pass an empty programFolder when the path has no {program}, so this replacement
    // changes nothing in that case.
    path.replace(kProgram, programFolder);
    // This runs after both substitutions, so only brace words left over are caught. For example,
    // "{scratch}/{home}" becomes "<tmp>/{home}" and fails with "{home} is no placeholder".
    static const QRegularExpression unknown(QStringLiteral("\\{[a-z]+\\}"));
    if (const QRegularExpressionMatch match = unknown.match(path); match.hasMatch())
        throw StepFailure{QStringLiteral("%1 is no placeholder; use {program} or {scratch}")
                              .arg(match.captured())};
    return path;
}

// Used for step paths, which must stay inside the two folders. For example, "/etc/hostname" fails
// here before anything is read, while a chooser's answer goes to replace directly.
QString FileSteps::expand(const QString& written, const QString& programFolder) const {
    if (!written.startsWith(kProgram) && !written.startsWith(kScratch))
        throw StepFailure{
            QStringLiteral("the path \"%1\" must begin with {program} or {scratch}").arg(written)};
    return replace(written, programFolder);
}

void FileSteps::copy(const QString& from, const QString& to) const {
    writeAll(to, readAll(from));
}

// The bytes and their count go to clsHuffman's EncodeByte, and the same buffer is then written to
// the target.
void FileSteps::compress(const QString& from, const QString& to) const {
    QByteArray bytes = readAll(from);
    clsHuffman coder;
    coder.EncodeByte(bytes, qint32(bytes.size()));
    writeAll(to, bytes);
}

void FileSteps::write(const QString& path, const QString& text) const {
    writeAll(path, text.toUtf8());
}

// Offsets run from 0 to size - 1. A 3-byte file at offset 3 fails, and an empty file cannot be
// damaged at all.
void FileSteps::damage(const QString& path, qint64 offset) const {
    QByteArray bytes = readAll(path);
    if (offset >= bytes.size())
        throw StepFailure{QStringLiteral("the file \"%1\" has %2 bytes, so no byte at %3")
                              .arg(path)
                              .arg(bytes.size())
                              .arg(offset)};
    // Inverting all eight bits makes the byte differ from before whatever its value. Damaging the
    // same offset twice restores the file.
    bytes[offset] = char(~uchar(bytes[offset]));
    writeAll(path, bytes);
}

// A size equal to the current length is allowed and rewrites the file unchanged. Only a larger
// size fails.
void FileSteps::truncate(const QString& path, qint64 size) const {
    const QByteArray bytes = readAll(path);
    if (size > bytes.size())
        throw StepFailure{QStringLiteral("the file \"%1\" has %2 bytes, fewer than %3")
                              .arg(path)
                              .arg(bytes.size())
                              .arg(size)};
    writeAll(path, bytes.left(size));
}

void FileSteps::expectHolds(const QString& path, const QByteArray& bytes) const {
    const QByteArray held = readAll(path);
    if (held == bytes)
        return;
    // This scans to the first mismatch or the end of the shorter array. For "abc" against "abd" it
    // stops at 2. When one array is a prefix of the other, the index is the shorter one's length.
    qsizetype at = 0;
    while (at < held.size() && at < bytes.size() && held[at] == bytes[at])
        ++at;
    throw StepFailure{QStringLiteral("\"%1\" (%2 bytes) differs from the query's value (%3 bytes) "
                                     "from byte %4 on")
                          .arg(path)
                          .arg(held.size())
                          .arg(bytes.size())
                          .arg(at)};
}

void FileSteps::expectEqual(const QString& path, const QString& other) const {
    const QByteArray a = readAll(path);
    const QByteArray b = readAll(other);
    if (a == b)
        return;
    // The same first-difference scan as in expectHolds, here between two files. A copy of "abc"
    // damaged at 1 reports byte 1.
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    throw StepFailure{
        QStringLiteral("\"%1\" (%2 bytes) differs from \"%3\" (%4 bytes) from byte %5 "
                       "on")
            .arg(path)
            .arg(a.size())
            .arg(other)
            .arg(b.size())
            .arg(at)};
}

// The wording names the actual state. When the file should exist it says "is missing", and when it
// should not it says "exists".
void FileSteps::expectExists(const QString& path, bool exists) const {
    if (QFileInfo::exists(path) != exists)
        throw StepFailure{
            QStringLiteral("the file \"%1\" %2")
                .arg(path, exists ? QStringLiteral("is missing") : QStringLiteral("exists"))};
}

} // namespace qm::test
