#include "storage/FileHeader.h"

#include "core/DbError.h"
#include "storage/FileCipher.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"

#include <QtEndian>
#include <cstring>

namespace qm {

namespace {

constexpr int kHeaderBytes = 100;

quint32 fourBytes(const unsigned char* header, int at) {
    return qFromBigEndian<quint32>(header + at);
}

QString neverWritten(int byte) {
    return QStringLiteral("its first page's header holds at its byte %1 a value the program "
                          "never writes there")
        .arg(byte);
}

} // namespace

QString HeaderProblem(const unsigned char* header) {
    // Bytes 18 and 19: 1 for the rollback journal the program keeps, 2 for a
    // write-ahead log.
    if (header[18] != 1 || header[19] != 1)
        return header[18] == 2 || header[19] == 2
                   ? QStringLiteral("its first page's header says it keeps a write-ahead log, "
                                    "which the program never does")
                   : neverWritten(header[18] != 1 ? 18 : 19);
    // The fractions of a page a cell keeps before it spills: fixed by the
    // engine.
    if (header[21] != 64)
        return neverWritten(21);
    if (header[22] != 32)
        return neverWritten(22);
    if (header[23] != 32)
        return neverWritten(23);
    // The schema format every table the program makes is written in.
    if (fourBytes(header, 44) != 4)
        return neverWritten(44);
    // Automatic and incremental vacuuming keep pages of pointers the account
    // does not know; the program never turns them on.
    if (fourBytes(header, 52) != 0 || fourBytes(header, 64) != 0)
        return QStringLiteral("its first page's header says it vacuums itself, which the "
                              "program never has it do");
    if (fourBytes(header, 56) != 1)
        return neverWritten(56);
    for (int at = 72; at < 92; ++at) {
        if (header[at] != 0)
            return neverWritten(at);
    }
    return {};
}

QString HeaderProblem(const FirstPage& first) {
    if (first.header.size() + FileCipher::kSaltSize < kHeaderBytes)
        return {};
    unsigned char header[kHeaderBytes];
    std::memcpy(header, FileCipher::kPlainHeader, FileCipher::kSaltSize);
    std::memcpy(header + FileCipher::kSaltSize, first.header.constData(),
                kHeaderBytes - FileCipher::kSaltSize);
    return HeaderProblem(header);
}

void RequireProgramHeader(const FirstPage& first, const QString& path) {
    if (const QString problem = HeaderProblem(first); !problem.isEmpty())
        throw DbError(DbError::Damaged, DamagedMessage(path, problem));
}

} // namespace qm
