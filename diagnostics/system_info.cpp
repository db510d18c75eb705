#include "system_info.h"

#include <QString>

namespace toolbox {

std::string system_description() {
    const SystemRelease system = system_release();
    return system.name + " " +
           QString("%1 (%2 bit)")
               .arg(QString::fromStdString(system.release))
               .arg(system.word_size)
               .toStdString();
}

}  // namespace toolbox
