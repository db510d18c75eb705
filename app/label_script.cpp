/*
 * Parses the TESSALY_SCRIPT text into a LabelScript and converts its lengths to points. parse
 * splits the text into entries, hands each diameter to parseLength, which checks the number's form
 * and maps the unit suffix, and records the alignment and the closing action. toPoints runs later
 * with the document's ruler scale and applies the diameter limit. Every rejection is a ScriptError
 * whose message names the entry at fault.
 */
#include "label_script.h"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "diameter_limits.h"
#include "units.h"

namespace {

[[noreturn]] void fail(const QString& text) {
    throw ScriptError(text.toStdString());
}

ScriptLength parseLength(const QString& key, const QString& text) {
    // Matched after lower-casing: optional sign, digits with an optional fraction ("5" and ".5"
    // match, "5." does not), optional exponent, then only letters as the unit.
    static const QRegularExpression form("^([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)([a-z]*)$");
    const QRegularExpressionMatch match = form.match(text.toLower());
    if (!match.hasMatch()) {
        fail(QString("'%1' needs a number with an optional unit, not '%2'").arg(key, text));
    }
    ScriptLength length;
    bool ok = false;
    // The C locale reads '.' as the decimal point whatever the system's locale; an exponent such
    // as 1e999 gives no finite value and is refused below.
    length.value = QLocale::c().toDouble(match.captured(1), &ok);
    if (!ok || !std::isfinite(length.value)) {
        fail(QString("'%1' is not a usable number: '%2'").arg(key, text));
    }
    const QString unit = match.captured(2);
    if (unit.isEmpty()) {
        length.unit = ScriptLength::Unit::Ruler;
    } else if (unit == "mm") {
        length.unit = ScriptLength::Unit::Millimetre;
    } else if (unit == "cm") {
        length.unit = ScriptLength::Unit::Centimetre;
    } else if (unit == "in") {
        length.unit = ScriptLength::Unit::Inch;
    } else if (unit == "pt") {
        length.unit = ScriptLength::Unit::Point;
    } else {
        fail(QString("unknown unit '%1' in '%2' (use mm, cm, in, pt or none)").arg(unit, key));
    }
    return length;
}

}  // namespace

double ScriptLength::toPoints(double unitScale) const {
    double points = 0;
    switch (unit) {
        case Unit::Millimetre:
            points = value * plugin::units::cssPointsPerUnit("mm");
            break;
        case Unit::Centimetre:
            points = value * plugin::units::cssPointsPerUnit("cm");
            break;
        case Unit::Inch:
            points = value * plugin::units::cssPointsPerUnit("in");
            break;
        case Unit::Point:
            points = value;
            break;
        case Unit::Ruler:
            // Written as !(x > 0) so a NaN scale is refused along with zero and negative ones.
            if (!(unitScale > 0) || !std::isfinite(unitScale)) {
                throw ScriptError(
                    "the document's ruler unit cannot be converted; give the "
                    "diameters with a unit");
            }
            // The scale is ruler units per point: with a millimetre ruler it is 25.4/72 ≈ 0.353,
            // so a value of 25.4 gives 72 pt.
            points = value / unitScale;
            break;
    }
    // Checked after conversion so the limit holds in points whatever unit was written; a negative
    // value passes the parser and is refused here.
    if (!fxpipe::isUsableDiameter(points)) {
        throw ScriptError(QString("a diameter must be greater than 0 and at most 100 m, not %1 pt")
                              .arg(points)
                              .toStdString());
    }
    return points;
}

LabelScript LabelScript::parse(const QString& text) {
    LabelScript script;
    bool haveAction = false;
    // Runs of separators collapse, so "top = 80mm" becomes three entries and fails on "top" as an
    // unknown entry.
    const QStringList entries = text.split(QRegularExpression("[;\\s]+"), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const int equals = entry.indexOf('=');
        // Only the key is lower-cased; the value keeps its case, so error texts quote it as
        // written.
        const QString key = (equals < 0 ? entry : entry.left(equals)).toLower();
        const QString value = equals < 0 ? QString() : entry.mid(equals + 1);

        // One flag covers both words, so "commit; cancel" is refused just like "commit; commit".
        if (key == "commit" || key == "cancel") {
            if (equals >= 0) {
                fail(QString("'%1' takes no value").arg(key));
            }
            if (haveAction) {
                fail("give either commit or cancel, once");
            }
            haveAction = true;
            script.commit = key == "commit";
            continue;
        }
        if (equals < 0) {
            fail(QString("unknown entry '%1'").arg(entry));
        }
        if (key == "top" || key == "bottom") {
            std::optional<ScriptLength>& slot = key == "top" ? script.top : script.bottom;
            if (slot) {
                fail(QString("'%1' is given twice").arg(key));
            }
            slot = parseLength(key, value);
        } else if (key == "align") {
            if (script.alignment) {
                fail("'align' is given twice");
            }
            const QString name = value.toLower();
            if (name == "top") {
                script.alignment = 0;
            } else if (name == "middle") {
                script.alignment = 1;
            } else if (name == "bottom") {
                script.alignment = 2;
            } else {
                fail(QString("'align' is top, middle or bottom, not '%1'").arg(value));
            }
        } else {
            fail(QString("unknown entry '%1'").arg(entry));
        }
    }
    // Checked after the loop, so the action may stand anywhere in the text.
    if (!haveAction) {
        fail("the script must end the job with commit or cancel");
    }
    return script;
}
