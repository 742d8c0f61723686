#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace qm::test {

// A real small disk for as long as this lives: a file system of its own
// (tmpfs) of `bytes`, mounted on a temporary folder.  Mounting needs the right
// to (root, or CAP_SYS_ADMIN); without it mounted() is false and why() says
// why.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes) {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("quillmere-small-disk", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                    MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            m_why = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return QDir(path()).filePath(name); }

    qint64 freeBytes() const {
        struct statvfs disk {};
        EXPECT_EQ(::statvfs(QFile::encodeName(path()).constData(), &disk), 0);
        return qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }

    // Fills the disk with the file `filler` until only `room` bytes are free.
    void fillLeaving(qint64 room) {
        QFile filler(file(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Append));
        const QByteArray block(4096, 'x');
        while (freeBytes() > room) {
            const qint64 left = freeBytes() - room;
            ASSERT_GT(filler.write(block.constData(), qMin<qint64>(left, block.size())), 0);
            ASSERT_TRUE(filler.flush());
        }
    }
    void makeRoom() { ASSERT_TRUE(QFile::remove(file(QStringLiteral("filler")))); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

} // namespace qm::test
