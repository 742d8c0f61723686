#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace qm {

// An error of the compressor: a number, the operation that raised it and a
// description, as the backup and restore windows show them.
class HuffmanError : public std::runtime_error {
public:
    // The number of every error the compressor raises about its own data.
    static constexpr int kNumber = -2147221504; // 80040000 hex

    // File-system failures, numbered as the program has always shown them.
    enum FileNumber : int {
        Overflow = 6, // a file too large for the format's 32-bit length
        OutOfMemory = 7,
        DiskFull = 61,
        PermissionDenied = 70,
        DiskNotReady = 71, // a removable drive without a medium
        FileAccessError = 75,
        PathNotFound = 76
    };

    enum class Kind {
        MissingSource, // the source file does not exist
        NotIdentified, // neither the compressed nor the stored identification
        ChecksumMismatch,
        Corrupt, // identified as compressed, but inconsistent in itself
        File     // reading or writing a file failed
    };

    HuffmanError(Kind kind, int number, const QString& source, const QString& description)
        : std::runtime_error(description.toStdString()), m_kind(kind), m_number(number),
          m_source(source), m_description(description) {}

    // Data longer than the format's 32-bit signed length.
    static HuffmanError tooLarge(const QString& source) {
        return HuffmanError(Kind::File, Overflow, source,
                            QStringLiteral("The file is too large (more than 2147483647 bytes)"));
    }

    Kind kind() const { return m_kind; }
    int number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }

private:
    Kind m_kind;
    int m_number;
    QString m_source;
    QString m_description;
};

namespace huffman {

// Receives each new percentage (1 to 100) while a call works.
using ProgressFn = std::function<void(qint16)>;

// The backup format on byte arrays: "HE3" + CR for the compressed form, "HE0"
// + CR for data its code would not shrink.  Inputs longer than 2^31 - 1 bytes
// are refused (the format's length is 32-bit signed).  decode throws
// HuffmanError for data that is not identified, damaged or fails its checksum.
QByteArray encode(QByteArrayView data, const ProgressFn& progress = {});
QByteArray decode(QByteArrayView data, const ProgressFn& progress = {});

// Receives a result in pieces, in order.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(const char* data, qsizetype size) = 0;
};

// Gives data a piece at a time, from the start again after rewind().
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0;
    virtual void rewind() = 0;
    // The next bytes, at most `capacity`; 0 at the end.
    virtual qsizetype read(char* buffer, qsizetype capacity) = 0;
    // All the bytes at once when they are in memory, so they need no copy.
    virtual const char* data() const { return nullptr; }
};

// A byte array as a source; the array must outlive it.
class ArraySource : public ByteSource {
public:
    explicit ArraySource(QByteArrayView bytes) : m_bytes(bytes) {}
    qint64 size() const override { return m_bytes.size(); }
    void rewind() override { m_at = 0; }
    qsizetype read(char* buffer, qsizetype capacity) override {
        const qsizetype count = std::min(capacity, m_bytes.size() - m_at);
        std::copy_n(m_bytes.data() + m_at, count, buffer);
        m_at += count;
        return count;
    }
    const char* data() const override { return m_bytes.data(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// The same bytes and progress as above, read and written a piece at a time so
// that neither a file nor its result has to be held whole.  encode reads its
// source twice (counting, then coding) and throws when the two readings
// differ.  decode may have written pieces before it throws: the receiver
// discards them.
void encode(ByteSource& data, ByteSink& out, const ProgressFn& progress = {});
// `pieceBytes` (at least 16,384) sets how much of the source decode holds at a
// time; tests and the fuzz target make it small to cross piece ends often.
void decode(ByteSource& data, ByteSink& out, const ProgressFn& progress = {},
            qsizetype pieceBytes = 0);

} // namespace huffman

} // namespace qm
