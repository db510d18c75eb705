// libFuzzer target: a length as a user types it (--top, --bleed, the label script), read by the
// one parser the plug-in, Easel and Tessaly share. Whatever it accepts is a number and a unit
// of letters.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "units.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<plugin::units::Length> length = plugin::units::parseLength(text);
    if (!length)
        return 0;
    if (std::isnan(length->value))
        std::abort();
    for (const char c : length->unit) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            std::abort();
    }
    return 0;
}
