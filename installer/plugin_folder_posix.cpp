#include "plugin_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <QFile>
#include <QFileInfo>

#include "illustrator_installation.h"

PluginFolder::PluginFolder(const QString& linkPath) {
    const QFileInfo link(linkPath);
    name_ = link.fileName();
    const QByteArray folder = QFile::encodeName(link.absolutePath());
    const bool administrator = ::geteuid() == 0;
    // A user's own run may follow a link of the user's; the administrator's never does.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (administrator ? O_NOFOLLOW : 0);
    const int fd = ::open(folder.constData(), flags);
    if (fd < 0) {
        // A folder that is not there (gone since the scan) is no refusal: nothing exists in
        // it and no link can be made there, which the caller reports as such.
        struct stat info {};
        if (administrator && ::lstat(folder.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            refusal_ = "the Plug-ins folder is a link";
        }
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        refusal_ = "the Plug-ins folder cannot be examined";
    } else if (administrator && info.st_uid != 0) {
        refusal_ = "the Plug-ins folder does not belong to the administrator";
    } else if (administrator && (info.st_mode & S_IWOTH) != 0) {
        refusal_ = "others may write the Plug-ins folder";
    }
    if (!refusal_.isEmpty()) {
        ::close(fd);
        return;
    }
    folder_ = fd;
}

PluginFolder::~PluginFolder() {
    if (folder_ != kNoFolder) {
        ::close(static_cast<int>(folder_));
    }
}

bool PluginFolder::hasEntry() const {
    struct stat info {};
    return folder_ != kNoFolder &&
           ::fstatat(static_cast<int>(folder_), QFile::encodeName(name_).constData(), &info,
                     AT_SYMLINK_NOFOLLOW) == 0;
}

bool PluginFolder::holdsOurLink() const {
    if (folder_ != kNoFolder) {
        std::vector<char> target(4096);
        const ssize_t size =
            ::readlinkat(static_cast<int>(folder_), QFile::encodeName(name_).constData(),
                         target.data(), target.size());
        if (size > 0 && static_cast<std::size_t>(size) < target.size()) {
            return isPluginModuleName(
                QFile::decodeName(QByteArray(target.data(), static_cast<int>(size))));
        }
    }
    return false;
}

bool PluginFolder::removeOurLink() {
    // Between the look and the removal only the folder's owner could swap the entry, and the
    // owner is the administrator or, for a user's own run, the user.
    return holdsOurLink() &&
           ::unlinkat(static_cast<int>(folder_), QFile::encodeName(name_).constData(), 0) == 0;
}

bool PluginFolder::createLink(const QString& target) {
    return folder_ != kNoFolder &&
           ::symlinkat(QFile::encodeName(target).constData(), static_cast<int>(folder_),
                       QFile::encodeName(name_).constData()) == 0;
}
