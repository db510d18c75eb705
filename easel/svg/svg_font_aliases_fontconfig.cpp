/*
 * Asks fontconfig, through its current configuration (passed as null), about font families.
 * metricAliases walks the family list that fontconfig's substitution rules build for a name,
 * keeping the entries after the name itself until a generic fallback list begins; fallbackHeads
 * finds those beginnings by substituting the five generic names. matchedFoundry runs a full match
 * with weight and slant and names the foundry only when the matched face belongs to the requested
 * family. Each pattern is owned by a unique_ptr that calls FcPatternDestroy.
 */
#include <fontconfig/fontconfig.h>

#include <QSet>

#include <memory>

#include "svg_font_aliases.h"

namespace easel::svg {

namespace {

using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// `family` with fontconfig's substitutions applied, as a pattern's family list.
Pattern substituted(const QString& family) {
    Pattern pattern(FcPatternCreate(), &FcPatternDestroy);
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.data()));
    // FcMatchPattern applies the configuration's pattern rules, which append alias families to the
    // family list, each with its binding.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    return pattern;
}

QString familyAt(const FcPattern* pattern, int index, FcValueBinding* binding) {
    FcValue value;
    // Empty when the list has no value at `index` or the value is not a string; metricAliases
    // takes that as the end of the list.
    if (FcPatternGetWithBinding(pattern, FC_FAMILY, index, &value, binding) != FcResultMatch ||
        value.type != FcTypeString)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(value.u.s));
}

// The families the generic fallback lists start with (DejaVu LGC Sans for sans-serif, ...):
// where one of them first appears weakly bound in a family's list, the family's own aliases
// have ended and the fallback any unknown family gets has begun.
QSet<QString> fallbackHeads() {
    QSet<QString> heads;
    for (const char* generic : {"sans-serif", "serif", "monospace", "cursive", "fantasy"}) {
        const Pattern p = substituted(QString::fromLatin1(generic));
        FcValueBinding binding;
        const QString head = familyAt(p.get(), 0, &binding);
        if (!head.isEmpty())
            heads.insert(head.toLower());
    }
    return heads;
}

}  // namespace

QStringList metricAliases(const QString& family) {
    const QSet<QString> heads = fallbackHeads();
    const Pattern p = substituted(family);
    QStringList out;
    // Index 0 holds `family` as added in substituted(), so reading starts at 1.
    for (int i = 1;; ++i) {
        FcValueBinding binding = FcValueBindingWeak;
        const QString name = familyAt(p.get(), i, &binding);
        // Only a weakly bound head marks the fallback; the same family bound strongly is kept,
        // since a rule named it as an alias.
        if (name.isEmpty() || (binding == FcValueBindingWeak && heads.contains(name.toLower())))
            break;
        // The family itself and repeats are dropped without regard to case, so each alias keeps
        // its first, best position.
        if (name.compare(family, Qt::CaseInsensitive) != 0 &&
            !out.contains(name, Qt::CaseInsensitive))
            out << name;
    }
    return out;
}

QString matchedFoundry(const QString& family, int cssWeight, bool italic) {
    Pattern pattern(FcPatternCreate(), &FcPatternDestroy);
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.data()));
    // FcWeightFromOpenType maps the CSS weight (400 regular, 700 bold) onto fontconfig's own
    // weight scale.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(cssWeight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    // FcDefaultSubstitute fills in the properties still unset before FcFontMatch compares fonts.
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result), &FcPatternDestroy);
    if (!match)
        return QString();
    FcValueBinding binding;
    FcChar8* foundry = nullptr;
    // A match from another family means fontconfig substituted a face, whose foundry says nothing
    // about `family`, so the result is empty.
    if (familyAt(match.get(), 0, &binding).compare(family, Qt::CaseInsensitive) != 0 ||
        FcPatternGetString(match.get(), FC_FOUNDRY, 0, &foundry) != FcResultMatch || !foundry)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(foundry));
}

}  // namespace easel::svg
