// libFuzzer target: a user's cups.ini, read and merged over a shipped table, then a cup name
// typed on the command line looked up in the result. Whatever is read is a valid name with
// figures in range, a merged table that takes the file holds only complete cups, and a file
// with problems changes nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "cup_library.h"

namespace {

const QByteArray kShipped =
    "[8oz]\ntop = 80mm\nbottom = 56mm\nheight = 92mm\n"
    "[16oz-cold]\ndescription = 16 oz cold cup\ntop = 90mm\nbottom = 58mm\nheight = 140mm\n";

void check(bool ok) {
    if (!ok)
        std::abort();
}

bool inRange(double figure) {
    return std::isfinite(figure) && figure >= 0 && figure <= cups::kMaxFigureMm * 72 / 25.4 + 1e-9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const cups::CupFile user = cups::parseCupFile(text);
    check(user.problems.size() <= cups::kMaxProblems + 1);
    check(user.cups.size() <= cups::kMaxCups);
    for (const cups::CupEntry& cup : user.cups) {
        check(cups::isCupName(cup.name));
        check(inRange(cup.top) && inRange(cup.bottom) && inRange(cup.height));
        check(cup.description.size() <= cups::kMaxDescriptionLength);
    }

    const cups::CupFile shipped = cups::parseCupFile(kShipped);
    const cups::CupLibrary library = cups::mergeCupFiles("shipped", shipped, "user", &user);
    check(library.userFileRefused == !library.problems.isEmpty());
    check(library.cups.size() >= 2);
    for (const cups::Cup& cup : library.cups)
        check(cup.top > 0 && cup.bottom > 0 && cup.height > 0);
    if (library.userFileRefused)
        check(library.cups.size() == 2 && library.cups[0].origin == cups::Cup::Origin::Shipped &&
              library.cups[1].origin == cups::Cup::Origin::Shipped);

    // The same bytes typed as a name.
    const QString typed = QString::fromUtf8(text.left(200));
    const QStringList close = library.closeNames(typed);
    check(close.size() <= 5);
    (void)library.find(typed);
    return 0;
}
