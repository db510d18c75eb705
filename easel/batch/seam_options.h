#pragma once

// The seam options of a label job and of a cup template:
//
//   --overlap LENGTH     make the label this much longer at its right end, repeating the art
//                        from its left end there
//   --glue-flap LENGTH   add an ink-free flap this wide beyond the right straight edge, on the
//                        non-printing layer "Glue", with the cut line round it
//
// A length with a unit is judged when it is parsed; one without a unit is in the document's
// unit and is judged once that is known (checkSeamLengths), before anything is written.

#include <QString>

#include <functional>
#include <optional>

#include "document.h"
#include "label_print.h"
#include "seam.h"

namespace easel {

struct SeamOptions {
    QString overlap;  // as typed; empty when not given
    QString flap;
    bool any() const { return !overlap.isEmpty() || !flap.isEmpty(); }
};

// Whether `option` (as given, without "=value") is one of the options above.
bool isSeamOption(const QString& option);

// Takes one option's value. On a bad value returns false with a message for the user.
bool parseSeamOption(const QString& option, const QString& value, SeamOptions* options,
                     QString* error);

// The seam in points, in a document of `rulerUnits`, if every length is within the limits;
// otherwise nothing, with a message for the user in `error`.
std::optional<print::Seam> checkSeamLengths(const SeamOptions& options, int16_t rulerUnits,
                                            QString* error);

// After a committed job: makes the overlap on the label `envelope` of `cone` (which then
// becomes the grown cone). On a seam that does not fit the label returns false with a message
// in `error`, having changed nothing.
bool makeSeam(Document& document, ArtId envelope, const print::Seam& seam,
              std::optional<print::LabelCone>* cone, QString* error);

// The paragraph of `easel --help` on these options.
QString seamHelpText();

}  // namespace easel
