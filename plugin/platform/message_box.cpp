/*
 * Joins a box's heading and message into the one text that each platform's box shows.
 */
#include "message_box.h"

namespace plugin {

std::string messageBoxText(const std::string& heading, const std::string& message) {
    if (heading.empty()) {
        return message;
    }
    if (message.empty()) {
        return heading;
    }
    return heading + "\n\n" + message;
}

}  // namespace plugin
