#pragma once

// A folder on a nearly full disk, for proving that a save either completes or leaves the old
// file untouched. As root it is a real filesystem: a small tmpfs mounted over the folder and
// filled up to `room` bytes. Otherwise programs run with environment() preloaded with a shim
// that makes writes to files in the folder stop short in the same way (see
// full_disk_shim.c); there, only programs started with environment() see the disk full.
// The tmpfs is unmounted when the object goes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

namespace tessaly::test {

class FullDisk {
public:
    // Makes `folder` (which must exist and be empty) the folder of a small disk. Lay down the
    // old files with place(), then fill() it.
    explicit FullDisk(const QString& folder) : folder_(QDir(folder).absolutePath()) {
        mounted_ = ::geteuid() == 0 && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=2m",
                                                                   "tessaly-full", folder_}) == 0;
    }
    ~FullDisk() {
        if (mounted_)
            QProcess::execute("umount", {"-l", folder_});
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    QString path(const QString& name) const { return folder_ + "/" + name; }
    // "NAME=VALUE" entries to add to the environment of the program under test.
    const QStringList& environment() const { return environment_; }
    // True when the disk is really full for every writer, this process included.
    bool real() const { return mounted_; }

    // Writes `bytes` as `name`; call before fill().
    bool place(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }

    // Leaves room for `room` more bytes (rounded up to whole 4 KiB pages on the tmpfs): fills
    // the disk to the brim, then frees a file of that size written first.
    void fill(qint64 room) {
        if (!mounted_) {
            environment_ = QStringList{QStringLiteral("LD_PRELOAD=" FULL_DISK_SHIM),
                                       "FULL_DISK_FOLDER=" + folder_,
                                       "FULL_DISK_ROOM=" + QString::number(room)};
            return;
        }
        const QString reserve = path(".room");
        place(".room", QByteArray(room, 'r'));
        QFile filler(path(".filler"));
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        for (const int block : {65536, 4096, 1}) {
            const QByteArray bytes(block, 'f');
            while (filler.write(bytes) == block) {
            }
        }
        filler.close();
        QFile::remove(reserve);
    }

private:
    QString folder_;
    bool mounted_ = false;
    QStringList environment_;
};

}  // namespace tessaly::test
