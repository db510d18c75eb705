#include "whole_file.h"

#include "file_sync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <system_error>

namespace easel {

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QString("%1: cannot write: %2").arg(path, why);
        return false;
    };
    QSaveFile file(path);
    // Unbuffered, so that each write below reaches the system and its answer reaches us:
    // QSaveFile::commit() flushes a buffered tail itself and renames the file even when that
    // flush failed, which is how a full disk used to replace a document with its first part.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    qint64 done = 0;
    while (done < bytes.size()) {
        // A full disk first takes part of a write and says nothing; only the next write fails.
        const qint64 wrote = file.write(bytes.constData() + done, bytes.size() - done);
        if (wrote <= 0) {
            const QString why =
                file.error() != QFileDevice::NoError
                    ? file.errorString()
                    : QString("only %1 of %2 bytes reached the disk").arg(done).arg(bytes.size());
            file.cancelWriting();
            return fail(why);
        }
        done += wrote;
    }
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    // Filesystems that allocate late report a full disk at the sync, not at the write.
    if (const int code = native::syncFile(file.handle()); code != 0) {
        file.cancelWriting();
        return fail(QString::fromStdString(std::system_category().message(code)));
    }
    if (!file.commit())
        return fail(file.errorString());
    // The new file is complete and in place; syncing its folder only makes the rename survive
    // a power cut, so a folder that cannot be synced does not undo a good save.
    native::syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    return true;
}

}  // namespace easel
