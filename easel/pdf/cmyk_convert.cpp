/*
 * Converts the RGB colour of a qpdf document to DeviceCMYK through a CmykProfile, or to DeviceGray
 * luminosity inside soft masks, editing the document in place. Converter::run first marks every
 * object reachable from a soft-mask form. It then rewrites the colour operators of pages, forms
 * and tiling patterns through ColourFilter, and only after that walks from the trailer converting
 * images, shadings, transparency groups and resource colour spaces. The operators go first because
 * the filter learns from the still-RGB resource spaces which sc and scn operands are RGB.
 * checkNoRgb finally throws on any RGB name still reachable, and every refusal throws through
 * cannot.
 */
#include "cmyk_convert.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf_number.h"

namespace easel {

namespace {

// What a colour space does to the operands of sc/scn.
enum class Space {
    Other,       // left as it is (grey, CMYK, a spot colour, an index)
    Rgb,         // three parts, to be converted
    RgbPattern,  // an uncoloured pattern whose colour is three parts, then its name
};

// How the colours of one content stream are converted.
enum class Target { Cmyk, Gray };

// Every refusal goes through here, so each error reads "cannot convert <what> to CMYK" and stops
// the whole conversion.
[[noreturn]] void cannot(const std::string& what) {
    throw std::runtime_error("cannot convert " + what + " to CMYK");
}

// True for the names /DeviceRGB and /CalRGB, a [/CalRGB ...] array, and an [/ICCBased stream]
// whose stream dictionary has /N 3; any other space, an ICC profile of 1 or 4 components included,
// is not RGB.
bool isRgbSpace(QPDFObjectHandle space) {
    if (space.isName())
        return space.getName() == "/DeviceRGB" || space.getName() == "/CalRGB";
    if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName())
        return false;
    const std::string family = space.getArrayItem(0).getName();
    if (family == "/CalRGB")
        return true;
    if (family == "/ICCBased" && space.getArrayNItems() > 1) {
        QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
        return n.isInteger() && n.getIntValue() == 3;
    }
    return false;
}

// Classifies a resource colour space for ColourFilter: RGB itself, or a [/Pattern base] with an
// RGB base, where scn carries three colour parts before the pattern name; anything else is Other
// and its operands pass untouched.
Space kindOf(QPDFObjectHandle space) {
    if (isRgbSpace(space))
        return Space::Rgb;
    if (space.isArray() && space.getArrayNItems() == 2 && space.getArrayItem(0).isName() &&
        space.getArrayItem(0).getName() == "/Pattern" && isRgbSpace(space.getArrayItem(1)))
        return Space::RgbPattern;
    return Space::Other;
}

// PDF's own luminosity of an RGB colour (its rule for soft masks and blending).
double luminosity(double r, double g, double b) {
    // The weights sum to 1, so white (1,1,1) gives 1 and pure red (1,0,0) gives 0.3; the clamp
    // only matters for parts outside 0 to 1.
    return std::clamp(0.3 * r + 0.59 * g + 0.11 * b, 0.0, 1.0);
}

// Holds the document and profile for one run; masks_ is filled by findMasks before anything is
// converted, and every later step reads it to choose grey over CMYK.
class Converter {
public:
    // Keeps references only, so the QPDF and the profile must outlive the converter.
    Converter(QPDF& pdf, const CmykProfile& profile) : pdf_(pdf), profile_(profile) {}

    void run();

private:
    void findMasks();
    void convertContents(QPDFObjectHandle stream, QPDFObjectHandle resources, Target target);
    QPDFObjectHandle convertedSpace(QPDFObjectHandle space, Target target);
    void convertResourceSpaces(QPDFObjectHandle resources, Target target);
    void convertImage(QPDFObjectHandle image);
    void convertShading(QPDFObjectHandle shading, Target target);
    void walk(QPDFObjectHandle o, std::set<QPDFObjGen>& seen, Target target);
    std::vector<double> colour(const std::vector<double>& rgb, Target target) const;

    QPDF& pdf_;
    const CmykProfile& profile_;
    std::set<QPDFObjGen> masks_;  // forms drawn as soft masks, and everything they use
    std::set<QPDFObjGen> done_;
};

// Rewrites the colour operators of one content stream, keeping every other token as it was.
class ColourFilter : public QPDFObjectHandle::TokenFilter {
public:
    using Convert = std::function<std::vector<double>(const std::vector<double>&)>;
    // names maps each resource colour-space name, as qpdf's getKeys spells it, to its kind;
    // convert turns three RGB parts into one grey part or four CMYK parts.
    ColourFilter(std::map<std::string, Space> names, Target target, Convert convert)
        : names_(std::move(names)), target_(target), convert_(std::move(convert)) {}

    // Every non-operator token (numbers, names, whitespace, comments, array brackets) is buffered
    // until the next operator arrives, so an operator and its operands are either passed on
    // verbatim or replaced as a whole.
    void handleToken(const QPDFTokenizer::Token& token) override {
        // An inline image's pixels sit inside the content stream, where this filter cannot rewrite
        // them, so it refuses.
        if (token.getType() == QPDFTokenizer::tt_inline_image)
            cannot("an inline image");
        if (token.getType() != QPDFTokenizer::tt_word) {
            operands_.push_back(token);
            return;
        }
        const std::string op = token.getValue();
        // q and Q save and restore the fill and stroke space kinds along with the graphics state,
        // so a colour set after Q is judged by the space in force before the matching q; an
        // unmatched Q leaves the state alone.
        if (op == "q") {
            saved_.push_back(state_);
        } else if (op == "Q" && !saved_.empty()) {
            state_ = saved_.back();
            saved_.pop_back();
        }
        // A replaced operator drops its buffered operands, whitespace included.
        const std::optional<std::string> replaced = rewrite(op);
        if (replaced) {
            operands_.clear();
            write(*replaced);
            return;
        }
        flush();
        writeToken(token);
    }

    // Operands left with no operator after them are written out as they were.
    void handleEOF() override { flush(); }

private:
    // The kind of the current fill and stroke colour space, which decides whether the operands of
    // sc, scn, SC and SCN are RGB.
    struct State {
        Space fill = Space::Other, stroke = Space::Other;
    };

    void flush() {
        for (const QPDFTokenizer::Token& t : operands_)
            writeToken(t);
        operands_.clear();
    }

    // The numbers among the operands, and the last name; false when anything else is there.
    bool operands(std::vector<double>* numbers, std::string* name) const {
        // Whitespace and comments between operands are ignored; the name is kept in its raw
        // spelling, so a rewritten operator writes it back exactly as the stream had it.
        for (const QPDFTokenizer::Token& t : operands_) {
            const QPDFTokenizer::token_type_e type = t.getType();
            if (type == QPDFTokenizer::tt_integer || type == QPDFTokenizer::tt_real)
                numbers->push_back(std::stod(t.getValue()));
            else if (type == QPDFTokenizer::tt_name)
                *name = t.getRawValue();
            else if (type != QPDFTokenizer::tt_space && type != QPDFTokenizer::tt_comment)
                return false;
        }
        return true;
    }

    // Starts with a space so the replacement cannot run into the token written before it, whose
    // trailing whitespace was dropped with the operands; parts {a, b} with tail "/P1 scn" give " a
    // b /P1 scn".
    static std::string text(const std::vector<double>& parts, const std::string& tail) {
        std::string out = " ";
        for (double v : parts)
            out += pdfNumber(v) + " ";
        return out + tail;
    }

    // The operator `op` with its operands converted, when it sets an RGB colour or colour
    // space; nothing otherwise.
    std::optional<std::string> rewrite(const std::string& op) {
        // Only the uppercase stroke operators pick the stroke state; every other operator refers
        // to the fill state, which is harmless for operators that set no colour because they
        // return before space is changed.
        const bool stroke = op == "RG" || op == "CS" || op == "SC" || op == "SCN";
        Space& space = stroke ? state_.stroke : state_.fill;
        const bool gray = target_ == Target::Gray;
        std::vector<double> parts;
        std::string name;
        // cs /DeviceRGB becomes the target's device space and marks the state Rgb, so a following
        // sc or scn with three numbers is converted too; a named resource space stays in the
        // stream, since walk converts the resource itself, and only its kind is recorded, an
        // unknown name counting as Other.
        if (op == "cs" || op == "CS") {
            if (!operands(&parts, &name) || name.empty())
                return std::nullopt;
            if (name == "/DeviceRGB") {
                space = Space::Rgb;
                return text({}, (gray ? "/DeviceGray " : "/DeviceCMYK ") + op);
            }
            const auto found = names_.find(name);
            space = found == names_.end() ? Space::Other : found->second;
            return std::nullopt;
        }
        const bool rgbOperator = op == "rg" || op == "RG";
        const bool setColour = op == "sc" || op == "scn" || op == "SC" || op == "SCN";
        // sc and scn are rewritten only in an RGB or RGB-pattern space; in any other space they
        // pass unchanged.
        if (!rgbOperator && !(setColour && space != Space::Other))
            return std::nullopt;
        // Exactly three numbers are needed; a coloured pattern selected by its name alone, or any
        // operand the scan rejects, leaves the operator as written.
        if (!operands(&parts, &name) || parts.size() != 3)
            return std::nullopt;
        const std::vector<double> c = convert_(parts);
        if (rgbOperator) {
            // rg and RG also set the space, to DeviceRGB: now the target's.
            space = Space::Other;
            // One part means a grey target, so rg/RG become g/G, and four parts become k/K; e.g. 1
            // 0 0 rg inside a soft mask becomes the luminosity 0.3 followed by g.
            const bool k = c.size() == 1;
            return text(c, op == "rg" ? (k ? "g" : "k") : (k ? "G" : "K"));
        }
        // For sc/scn the pattern name, when there is one, follows the converted parts: r g b /P1
        // scn becomes c m y k /P1 scn.
        return text(c, (name.empty() ? std::string() : name + " ") + op);
    }

    std::map<std::string, Space> names_;
    Target target_;
    Convert convert_;
    // Tokens seen since the last operator, written out or dropped once the next operator decides.
    std::vector<QPDFTokenizer::Token> operands_;
    State state_;
    // One saved State per open q.
    std::vector<State> saved_;
};

// One colour function of one input, evaluated: types 0 (8 or 16 bits), 2 and 3, which is all
// a shading of Qt's or Easel's has.
std::vector<double> evaluate(QPDFObjectHandle f, double t, int depth = 0) {
    // A stitching function recurses into its sub-functions; the depth limit stops a self-referring
    // /Functions array from recursing forever.
    if (depth > 8)
        cannot("a colour function nested too deep");
    QPDFObjectHandle d = f.isStream() ? f.getDict() : f;
    const int type =
        d.getKey("/FunctionType").isInteger() ? d.getKey("/FunctionType").getIntValueAsInt() : -1;
    auto numbers = [&](const char* key, std::vector<double> otherwise) {
        QPDFObjectHandle a = d.getKey(key);
        if (!a.isArray())
            return otherwise;
        std::vector<double> v;
        for (QPDFObjectHandle& x : a.aitems())
            v.push_back(x.getNumericValue());
        return v;
    };
    // Only one-input functions are handled, and the input is clamped to the domain before any type
    // uses it.
    const std::vector<double> domain = numbers("/Domain", {0, 1});
    if (domain.size() != 2)
        cannot("a colour function of more than one input");
    t = std::clamp(t, domain[0], domain[1]);
    // Type 2 interpolates C0 to C1 by t raised to N, with C0 {0}, C1 {1} and N 1 by default,
    // giving as many parts as the shorter of C0 and C1; e.g. C0 [1 0 0], C1 [0 0 1], N 1 at t 0.25
    // give [0.75 0 0.25].
    if (type == 2) {
        const std::vector<double> c0 = numbers("/C0", {0}), c1 = numbers("/C1", {1});
        const double n = d.getKey("/N").isNumber() ? d.getKey("/N").getNumericValue() : 1;
        std::vector<double> out;
        for (size_t k = 0; k < std::min(c0.size(), c1.size()); ++k)
            out.push_back(c0[k] + std::pow(t, n) * (c1[k] - c0[k]));
        return out;
    }
    if (type == 3) {
        QPDFObjectHandle functions = d.getKey("/Functions");
        const std::vector<double> bounds = numbers("/Bounds", {});
        const std::vector<double> encode = numbers("/Encode", {});
        const int count = functions.isArray() ? functions.getArrayNItems() : 0;
        if (count == 0 || int(bounds.size()) != count - 1 || int(encode.size()) != 2 * count)
            cannot("a malformed stitching function");
        // Picks the first subdomain whose upper bound exceeds t, so t equal to a bound belongs to
        // the subdomain above it, then maps t linearly onto that subdomain's Encode pair; e.g.
        // Domain [0 1], Bounds [0.5], Encode [0 1 0 1] and t 0.75 give k 1, lo 0.5, hi 1, u 0.5
        // and the second function evaluated at 0.5.
        int k = 0;
        while (k < count - 1 && t >= bounds[size_t(k)])
            ++k;
        const double lo = k == 0 ? domain[0] : bounds[size_t(k) - 1];
        const double hi = k == count - 1 ? domain[1] : bounds[size_t(k)];
        // An empty subdomain maps t to the start of its Encode pair instead of dividing by zero.
        const double u = hi > lo ? (t - lo) / (hi - lo) : 0;
        const double e0 = encode[size_t(2 * k)], e1 = encode[size_t(2 * k) + 1];
        return evaluate(functions.getArrayItem(k), e0 + u * (e1 - e0), depth + 1);
    }
    // Only one-dimensional tables of 8- or 16-bit samples are read; for each index the outputs'
    // samples lie one after another, big-endian when 16 bits.
    if (type == 0 && f.isStream()) {
        const std::vector<double> size = numbers("/Size", {});
        const std::vector<double> range = numbers("/Range", {});
        const int bits = d.getKey("/BitsPerSample").isInteger()
                             ? d.getKey("/BitsPerSample").getIntValueAsInt()
                             : 0;
        if (size.size() != 1 || size[0] < 1 || range.size() < 2 || (bits != 8 && bits != 16))
            cannot("a sampled colour function of this form");
        // Range holds a low/high pair per output, so half its length is the output count.
        const size_t outputs = range.size() / 2, samples = size_t(size[0]);
        const std::vector<double> encode = numbers("/Encode", {0, size[0] - 1});
        const std::vector<double> decode = numbers("/Decode", range);
        const std::shared_ptr<Buffer> data = f.getStreamData(qpdf_dl_all);
        const size_t bytes = size_t(bits / 8);
        // The stream must hold Size times outputs times bytes-per-sample bytes, so sample never
        // reads past the buffer.
        if (data->getSize() < samples * outputs * bytes)
            cannot("a sampled colour function with too few samples");
        const double max = bits == 8 ? 255 : 65535;
        auto sample = [&](size_t i, size_t o) {
            const unsigned char* p = data->getBuffer() + (i * outputs + o) * bytes;
            const double raw = bits == 8 ? p[0] : p[0] * 256.0 + p[1];
            // A raw sample is scaled onto its output's Decode pair, e.g. 8-bit 255 with Decode [0
            // 1] gives 1.
            return decode[2 * o] + raw / max * (decode[2 * o + 1] - decode[2 * o]);
        };
        // t is mapped from the domain onto Encode and clamped to the sample indices, then
        // interpolated between the two samples around it; e.g. Size 2 at the middle of the domain
        // gives the mean of both samples. The 1e-12 floor avoids dividing by a zero-width domain.
        const double e =
            std::clamp(encode[0] + (t - domain[0]) / std::max(domain[1] - domain[0], 1e-12) *
                                       (encode[1] - encode[0]),
                       0.0, size[0] - 1);
        // i1 stops at the last sample, so e at the top index interpolates a sample with itself.
        const size_t i0 = size_t(std::floor(e)), i1 = std::min(i0 + 1, samples - 1);
        std::vector<double> out;
        for (size_t o = 0; o < outputs; ++o)
            out.push_back(sample(i0, o) + (e - double(i0)) * (sample(i1, o) - sample(i0, o)));
        return out;
    }
    // Any other type, or a type 0 given as a plain dictionary, is refused.
    cannot("a colour function of type " + std::to_string(type));
}

// Samples enough for a step of a thousandth of the gradient, finer than any print shows.
constexpr int kFunctionSamples = 1024;

// Grey gives one part, the luminosity; CMYK gives four from the profile, where exact black (0,0,0)
// becomes black ink alone. rgb must hold at least three parts.
std::vector<double> Converter::colour(const std::vector<double>& rgb, Target target) const {
    if (target == Target::Gray)
        return {luminosity(rgb[0], rgb[1], rgb[2])};
    const std::array<double, 4> c = profile_.colour(rgb[0], rgb[1], rgb[2]);
    return {c[0], c[1], c[2], c[3]};
}

// Returns the space a converted object should name: the target device space for RGB, a new
// [/Pattern device] for an RGB-based pattern space, a new Indexed space with a converted palette,
// and otherwise space itself; it only reads space and never edits it.
QPDFObjectHandle Converter::convertedSpace(QPDFObjectHandle space, Target target) {
    const QPDFObjectHandle device =
        QPDFObjectHandle::newName(target == Target::Gray ? "/DeviceGray" : "/DeviceCMYK");
    if (isRgbSpace(space))
        return device;
    if (!space.isArray() || space.getArrayNItems() < 2 || !space.getArrayItem(0).isName())
        return space;
    const std::string family = space.getArrayItem(0).getName();
    if (family == "/Pattern" && isRgbSpace(space.getArrayItem(1)))
        return QPDFObjectHandle::newArray({space.getArrayItem(0), device});
    if (family == "/Indexed" && space.getArrayNItems() == 4 && isRgbSpace(space.getArrayItem(1))) {
        // The palette, stream or string, is read as RGB byte triples, a trailing partial triple
        // being dropped, and each entry becomes 1 (grey) or 4 (CMYK) bytes, e.g. white ff ff ff
        // becomes ff in grey. The new palette is always a string and hival is kept, so image
        // indices still address the same entries.
        QPDFObjectHandle lookup = space.getArrayItem(3);
        std::string rgb;
        if (lookup.isStream()) {
            const std::shared_ptr<Buffer> data = lookup.getStreamData(qpdf_dl_all);
            rgb.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        } else {
            rgb = lookup.getStringValue();
        }
        std::string out;
        for (size_t k = 0; k + 2 < rgb.size(); k += 3) {
            const std::vector<double> c = colour(
                {uint8_t(rgb[k]) / 255.0, uint8_t(rgb[k + 1]) / 255.0, uint8_t(rgb[k + 2]) / 255.0},
                target);
            for (double v : c)
                out += char(std::lround(v * 255));
        }
        return QPDFObjectHandle::newArray({space.getArrayItem(0), device, space.getArrayItem(2),
                                           QPDFObjectHandle::newString(out)});
    }
    // A Separation or DeviceN space whose alternate is RGB would still print through RGB, so it is
    // refused.
    if ((family == "/Separation" && space.getArrayNItems() > 2 &&
         isRgbSpace(space.getArrayItem(2))) ||
        (family == "/DeviceN" && space.getArrayNItems() > 2 && isRgbSpace(space.getArrayItem(2))))
        cannot("a spot colour with an RGB alternate");
    return space;
}

// Replaces each entry of a resource dictionary's /ColorSpace in place, so every content stream
// using these resources sees converted spaces afterwards.
void Converter::convertResourceSpaces(QPDFObjectHandle resources, Target target) {
    QPDFObjectHandle spaces = resources.getKey("/ColorSpace");
    if (!spaces.isDictionary())
        return;
    for (const std::string& key : spaces.getKeys())
        spaces.replaceKey(key, convertedSpace(spaces.getKey(key), target));
}

// The names map must be built here, before walk converts the same /ColorSpace dictionary, or RGB
// resource spaces would already read as Other and their sc operands would stay RGB. The filtered
// text then replaces the stream's data with no /Filter.
void Converter::convertContents(QPDFObjectHandle stream, QPDFObjectHandle resources,
                                Target target) {
    std::map<std::string, Space> names;
    QPDFObjectHandle spaces =
        resources.isDictionary() ? resources.getKey("/ColorSpace") : QPDFObjectHandle::newNull();
    if (spaces.isDictionary())
        for (const std::string& key : spaces.getKeys())
            names[key] = kindOf(spaces.getKey(key));
    ColourFilter filter(names, target,
                        [&](const std::vector<double>& rgb) { return colour(rgb, target); });
    std::string out;
    Pl_String sink("converted contents", nullptr, out);
    stream.filterAsContents(&filter, &sink);
    stream.replaceStreamData(out, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

// Stencil masks (/ImageMask true) carry no colour space and are skipped; an image takes its target
// from masks_ directly, since walk does not pass its own.
void Converter::convertImage(QPDFObjectHandle image) {
    QPDFObjectHandle d = image.getDict();
    if (d.getKey("/ImageMask").isBool() && d.getKey("/ImageMask").getBoolValue())
        return;
    const Target target = masks_.count(image.getObjGen()) ? Target::Gray : Target::Cmyk;
    QPDFObjectHandle space = d.getKey("/ColorSpace");
    // A non-RGB image keeps its pixels and has only its space converted, which for an Indexed RGB
    // space converts the palette and leaves the indices.
    if (!isRgbSpace(space)) {
        d.replaceKey("/ColorSpace", convertedSpace(space, target));
        return;
    }
    const int w = d.getKey("/Width").getIntValueAsInt(), h = d.getKey("/Height").getIntValueAsInt();
    // Only 8-bit RGB without /Decode is read, three bytes per pixel, Width times Height pixels.
    if (d.getKey("/BitsPerComponent").getIntValueAsInt() != 8 || d.hasKey("/Decode"))
        cannot("a picture that is not 8-bit RGB");
    const std::shared_ptr<Buffer> rgb = image.getStreamData(qpdf_dl_all);
    const size_t pixels = size_t(w) * size_t(h);
    if (w <= 0 || h <= 0 || rgb->getSize() < pixels * 3)
        cannot("a picture whose pixels are missing");
    const size_t parts = target == Target::Gray ? 1 : 4;
    std::string out(pixels * parts, '\0');
    uint8_t* to = reinterpret_cast<uint8_t*>(out.data());
    const uint8_t* from = rgb->getBuffer();
    // Grey pixels take the luminosity rounded to a byte; CMYK pixels go through the profile's
    // 8-bit transform, which has no special case for pure black.
    if (target == Target::Gray) {
        for (size_t k = 0; k < pixels; ++k)
            to[k] =
                uint8_t(std::lround(255 * luminosity(from[3 * k] / 255.0, from[3 * k + 1] / 255.0,
                                                     from[3 * k + 2] / 255.0)));
    } else {
        profile_.pixels(from, to, pixels);
    }
    // The space changes only after the pixels, so a refusal above leaves the image untouched.
    image.replaceStreamData(out, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    d.replaceKey("/ColorSpace", convertedSpace(space, target));
}

// An RGB axial or radial shading gets its function replaced by a new 1024-sample type 0 function
// holding target colours, so each step of the gradient goes through the profile, not only its
// ends; other RGB shading types are refused, and a non-RGB shading has only its space converted.
void Converter::convertShading(QPDFObjectHandle shading, Target target) {
    QPDFObjectHandle d = shading.isStream() ? shading.getDict() : shading;
    QPDFObjectHandle space = d.getKey("/ColorSpace");
    if (!isRgbSpace(space)) {
        d.replaceKey("/ColorSpace", convertedSpace(space, target));
        return;
    }
    const int type = d.getKey("/ShadingType").getIntValueAsInt();
    if (type != 2 && type != 3)
        cannot("a shading of type " + std::to_string(type));
    std::vector<double> domain{0, 1};
    if (d.getKey("/Domain").isArray() && d.getKey("/Domain").getArrayNItems() == 2)
        domain = {d.getKey("/Domain").getArrayItem(0).getNumericValue(),
                  d.getKey("/Domain").getArrayItem(1).getNumericValue()};
    QPDFObjectHandle function = d.getKey("/Function");
    // /Function is either one function giving all three parts or an array of one-output functions,
    // one per part, whose first outputs are gathered.
    auto rgbAt = [&](double t) {
        if (!function.isArray())
            return evaluate(function, t);
        std::vector<double> out;
        for (QPDFObjectHandle& f : function.aitems())
            out.push_back(evaluate(f, t).at(0));
        return out;
    };
    const size_t parts = target == Target::Gray ? 1 : 4;
    std::string samples;
    for (int k = 0; k < kFunctionSamples; ++k) {
        // Samples span the domain evenly with both ends included: with domain [0 1], sample k sits
        // at k/1023.
        const double t = domain[0] + (domain[1] - domain[0]) * k / (kFunctionSamples - 1);
        const std::vector<double> rgb = rgbAt(t);
        if (rgb.size() != 3)
            cannot("a shading whose function is not RGB");
        // Each part is clamped to 0..1 and stored as a 16-bit big-endian sample, the layout
        // evaluate reads; e.g. 0.5 becomes 32768, bytes 80 00.
        for (double v : colour(rgb, target)) {
            const long q = std::lround(std::clamp(v, 0.0, 1.0) * 65535);
            samples += char(q >> 8);
            samples += char(q & 0xff);
        }
    }
    // Range [0 1] per target part; with no /Encode or /Decode, the new function maps its domain
    // straight onto samples 0 to 1023 and each sample onto 0..1.
    QPDFObjectHandle range = QPDFObjectHandle::newArray();
    for (size_t k = 0; k < parts; ++k) {
        range.appendItem(QPDFObjectHandle::newInteger(0));
        range.appendItem(QPDFObjectHandle::newInteger(1));
    }
    QPDFObjectHandle sampled = QPDFObjectHandle::newStream(&pdf_, samples);
    QPDFObjectHandle sd = sampled.getDict();
    sd.replaceKey("/FunctionType", QPDFObjectHandle::newInteger(0));
    sd.replaceKey("/Domain", QPDFObjectHandle::newArray({QPDFObjectHandle::newReal(domain[0], 6),
                                                         QPDFObjectHandle::newReal(domain[1], 6)}));
    sd.replaceKey("/Range", range);
    sd.replaceKey("/Size",
                  QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(kFunctionSamples)}));
    sd.replaceKey("/BitsPerSample", QPDFObjectHandle::newInteger(16));
    d.replaceKey("/Function", sampled);
    // A three-part RGB background is converted to the target's parts like any other colour.
    if (d.getKey("/Background").isArray()) {
        std::vector<double> rgb;
        for (QPDFObjectHandle& v : d.getKey("/Background").aitems())
            rgb.push_back(v.getNumericValue());
        QPDFObjectHandle background = QPDFObjectHandle::newArray();
        if (rgb.size() == 3)
            for (double v : colour(rgb, target))
                background.appendItem(QPDFObjectHandle::newReal(v, 5));
        d.replaceKey("/Background", background);
    }
    // The space changes last, once the function and background already hold target colours.
    d.replaceKey("/ColorSpace", convertedSpace(space, target));
}

// Marks the forms drawn as soft masks, and everything reachable from them, as grey.
void Converter::findMasks() {
    std::vector<QPDFObjectHandle> todo;
    // A soft mask is found as a dictionary whose /SMask is a dictionary with a form in /G; an
    // image's /SMask is a stream and is not collected here.
    for (QPDFObjectHandle& o : pdf_.getAllObjects()) {
        QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
        if (!d.isDictionary())
            continue;
        QPDFObjectHandle mask = d.getKey("/SMask");
        if (mask.isDictionary() && mask.getKey("/G").isStream())
            todo.push_back(mask.getKey("/G"));
    }
    // Everything reachable from a mask form is marked, indirect objects by their id, which also
    // stops cycles; /Parent is not followed, so the search does not climb into the page tree.
    while (!todo.empty()) {
        QPDFObjectHandle o = todo.back();
        todo.pop_back();
        if (o.isIndirect() && !masks_.insert(o.getObjGen()).second)
            continue;
        if (o.isStream()) {
            todo.push_back(o.getDict());
        } else if (o.isDictionary()) {
            for (const std::string& key : o.getKeys())
                if (key != "/Parent" && key != "/SMask")
                    todo.push_back(o.getKey(key));
        } else if (o.isArray()) {
            for (QPDFObjectHandle& item : o.aitems())
                todo.push_back(item);
        }
    }
}

// Converts every dictionary reachable from `o` that holds colour: images, shadings, groups,
// the colour spaces of resources.
void Converter::walk(QPDFObjectHandle o, std::set<QPDFObjGen>& seen, Target target) {
    // Each indirect object is visited once per walk, with the target of its first visit; from a
    // marked mask object on, the target is Gray for all it reaches.
    if (o.isIndirect() && !seen.insert(o.getObjGen()).second)
        return;
    if (o.isIndirect() && masks_.count(o.getObjGen()))
        target = Target::Gray;
    if (o.isArray()) {
        for (QPDFObjectHandle& item : o.aitems())
            walk(item, seen, target);
        return;
    }
    if (!o.isDictionary() && !o.isStream())
        return;
    QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
    // Images choose their own target from masks_, shadings take the one passed down, and other
    // dictionaries get their transparency group's /CS and their resource colour spaces converted.
    if (o.isStream() && d.getKey("/Subtype").isNameAndEquals("/Image")) {
        convertImage(o);
    } else if (d.hasKey("/ShadingType")) {
        convertShading(o, target);
    } else {
        if (d.getKey("/S").isNameAndEquals("/Transparency") && d.hasKey("/CS"))
            d.replaceKey("/CS", convertedSpace(d.getKey("/CS"), target));
        // A /ColorSpace dictionary marks d as a resource dictionary; in an image or shading
        // /ColorSpace is a single space, handled above.
        if (d.getKey("/ColorSpace").isDictionary())
            convertResourceSpaces(d, target);
    }
    // /ColorSpace is not descended into, its entries having just been converted, nor /Function,
    // which for a shading has just been replaced by samples.
    for (const std::string& key : d.getKeys())
        if (key != "/ColorSpace" && key != "/Function")
            walk(d.getKey(key), seen, target);
}

// The passes must run in this order: masks first, since both later passes consult masks_; content
// streams next, while resource spaces still read as RGB; the object walk last.
void Converter::run() {
    findMasks();
    auto targetOf = [&](QPDFObjectHandle o) {
        return masks_.count(o.getObjGen()) ? Target::Gray : Target::Cmyk;
    };
    // Each page's contents, one stream or several, are filtered as one through the page's own or
    // inherited resources and always to CMYK, then stored in a new stream that replaces /Contents,
    // so the page no longer references the old ones.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf_).getAllPages()) {
        std::string out;
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        std::map<std::string, Space> names;
        QPDFObjectHandle contents = QPDFObjectHandle::newStream(&pdf_, std::string());
        {
            QPDFObjectHandle spaces = resources.isDictionary() ? resources.getKey("/ColorSpace")
                                                               : QPDFObjectHandle::newNull();
            if (spaces.isDictionary())
                for (const std::string& key : spaces.getKeys())
                    names[key] = kindOf(spaces.getKey(key));
            ColourFilter filter(names, Target::Cmyk, [&](const std::vector<double>& rgb) {
                return colour(rgb, Target::Cmyk);
            });
            Pl_String sink("converted page", nullptr, out);
            page.filterContents(&filter, &sink);
        }
        contents.replaceStreamData(out, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        page.getObjectHandle().replaceKey("/Contents", contents);
    }
    // Every form XObject and tiling pattern in the file is filtered with its own resources, grey
    // when findMasks marked it; one without /Resources gets no names, so only its device-RGB
    // operators are converted.
    for (QPDFObjectHandle& o : pdf_.getAllObjects()) {
        if (!o.isStream())
            continue;
        QPDFObjectHandle d = o.getDict();
        const bool form = d.getKey("/Subtype").isNameAndEquals("/Form");
        const bool tiling =
            d.getKey("/PatternType").isInteger() && d.getKey("/PatternType").getIntValue() == 1;
        if (form || tiling)
            convertContents(o, d.getKey("/Resources"), targetOf(o));
    }
    // The walk starts from the trailer, so only objects the file still references are converted.
    std::set<QPDFObjGen> seen;
    walk(pdf_.getTrailer(), seen, Target::Cmyk);
}

// Any RGB left in what the file will hold (every object reachable from its trailer), which
// would be a colour printed unconverted.
void checkNoRgb(QPDF& pdf) {
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> todo{pdf.getTrailer()};
    while (!todo.empty()) {
        QPDFObjectHandle x = todo.back();
        todo.pop_back();
        if (x.isIndirect() && !seen.insert(x.getObjGen()).second)
            continue;
        // Names alone are checked: any /DeviceRGB or /CalRGB, in whatever key or array, fails the
        // run.
        if (x.isName() && (x.getName() == "/DeviceRGB" || x.getName() == "/CalRGB"))
            cannot("an object that still names " + x.getName());
        if (x.isStream())
            todo.push_back(x.getDict());
        if (x.isArray())
            for (QPDFObjectHandle& item : x.aitems())
                todo.push_back(item);
        if (x.isDictionary())
            for (const std::string& key : x.getKeys())
                todo.push_back(x.getKey(key));
    }
}

}  // namespace

// Converts and then verifies; either may throw after the document has already been changed in
// place.
void convertToCmyk(QPDF& pdf, const CmykProfile& profile) {
    Converter(pdf, profile).run();
    checkNoRgb(pdf);
}

}  // namespace easel
