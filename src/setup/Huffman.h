#pragma once

#include "setup/HuffmanCodec.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace qm {

// The compressor the backup and restore windows own.  Every call is
// self-contained; Progress is emitted synchronously while a call works.
class clsHuffman : public QObject {
    Q_OBJECT

public:
    explicit clsHuffman(QObject* parent = nullptr) : QObject(parent) {}

    // Compresses SourceFile into DestFile and tells the user the outcome
    // through Messages; never throws.
    void EncodeFile(const QString& SourceFile, const QString& DestFile);
    // Decompresses the backup SourceFile through DestFile into the program
    // folder's main.mdb; DestFile is gone afterwards.  Throws HuffmanError;
    // main.mdb is replaced only once the backup decoded completely.
    void DecodeFile(const QString& SourceFile, const QString& DestFile);
    // Decompresses the backup SourceFile into DestFile only, which is
    // written beside and renamed into place once the backup decoded
    // completely.  Throws HuffmanError.
    void DecodeToFile(const QString& SourceFile, const QString& DestFile);
    // Replace the array by the result for its first ByteLen bytes.
    // DecodeByte throws HuffmanError and then leaves the array as it was.
    void EncodeByte(QByteArray& ByteArray, qint32 ByteLen);
    QString DecodeString(const QString& Text);
    QString EncodeString(const QString& Text);
    void DecodeByte(QByteArray& ByteArray, qint32 ByteLen);

Q_SIGNALS:
    void Progress(qint16 Procent);

private:
    huffman::ProgressFn progressSink() {
        return [this](qint16 value) { Q_EMIT Progress(value); };
    }
};

} // namespace qm
