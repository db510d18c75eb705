// libFuzzer target: the gang-sheet options as a user types them (--sheet, --copies, --spacing,
// --marks). The first byte picks the option, the rest is its value. Whatever is accepted is a
// sheet of paper, a count in range, or a length.
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sheet_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static const char* const options[] = {"--sheet", "--copies", "--spacing", "--marks"};
    const QString option = QString::fromLatin1(options[data[0] % 4]);
    const QString value =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));

    if (const std::optional<easel::SheetSize> s = easel::parseSheetSize(value)) {
        const double mm = 72 / 25.4;
        if (!(s->width >= 20 * mm - 1e-9) || !(s->height <= 5000 * mm + 1e-9) ||
            s->width > s->height || s->name.isEmpty())
            std::abort();
    }
    easel::SheetOptions parsed;
    QString error;
    if (!easel::parseSheetOption(option, value, &parsed, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (parsed.copies < 0 || parsed.copies > 10000)
        std::abort();
    const std::optional<double> spacing = easel::sheetSpacing(parsed, 0, &error);
    if (spacing && !(*spacing >= 0 && *spacing <= 100 * 72 / 25.4 + 1e-9))
        std::abort();
    easel::checkSheetOptions(parsed, false, &error);
    return 0;
}
