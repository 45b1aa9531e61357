/*
 * Holds the table of built-in elements and answers questions about ids, labels and colours against
 * whichever registry the caller passes in. Lookups do not fail on an unknown id: element_color and
 * element_label substitute a fallback, and element_rgba also absorbs the exception that hex_to_rgb
 * throws for malformed text. Code that calls hex_to_rgb directly has to handle that exception
 * itself.
 */
#include "naming/element_defs.h"

#include <charconv>
#include <stdexcept>

namespace mql {

const ElementDefs& builtin_element_defs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; callers that want to change entries take the copy from default_element_defs.
    static const ElementDefs defs = {
        {"date", {"Date", "#593535"}},
        {"project", {"Project", "#594b35"}},
        {"version", {"Version", "#575935"}},
        {"clip_type", {"Clip Type", "#465935"}},
        {"format", {"Format", "#35593a"}},
        {"track", {"Track", "#35594d"}},
        {"ov_dub", {"OV/DUB", "#355559"}},
        {"language", {"Language", "#354559"}},
        {"fps", {"FPS", "#423559"}},
        {"bit_depth", {"Bit Depth", "#543559"}},
        {"sample_rate", {"Sample Rate", "#59354c"}},
    };
    return defs;
}

ElementDefs default_element_defs() { return builtin_element_defs(); }

// Only the prefix is tested, so "custom_x" passes here although is_field_id_of_kind refuses it for
// lack of digits.
bool is_custom_field_id(std::string_view element_id) { return element_id.starts_with(CUSTOM_ID_PREFIX); }
bool is_iterator_id(std::string_view element_id) { return element_id.starts_with(ITERATOR_ID_PREFIX); }
bool is_builtin_element(std::string_view element_id)
{
    return builtin_element_defs().contains(std::string(element_id));
}

namespace {
int hex_pair(std::string_view two)
{
    int value = 0;
    for (char c : two) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else throw std::invalid_argument("not a hexadecimal colour");
        // The first digit moves up one hexadecimal place: "59" gives 5, then 5 * 16 + 9 = 89.
        value = value * 16 + digit;
    }
    return value;
}
} // namespace

Rgb hex_to_rgb(std::string_view hex)
{
    if (hex.starts_with('#')) hex.remove_prefix(1);
    // Checked before the text is cut into pairs, so short forms such as "#abc" and eight-digit
    // colours with alpha are refused.
    if (hex.size() != 6) throw std::invalid_argument("not a hexadecimal colour: " + std::string(hex));
    return Rgb{hex_pair(hex.substr(0, 2)), hex_pair(hex.substr(2, 2)), hex_pair(hex.substr(4, 2))};
}

std::string element_color(const ElementDefs& defs, const std::string& element_id)
{
    const ElementDef* def = defs.find(element_id);
    return def ? def->color : std::string(FALLBACK_ELEMENT_COLOR);
}

std::string element_label(const ElementDefs& defs, const std::string& element_id)
{
    const ElementDef* def = defs.find(element_id);
    return def ? def->label : element_id;
}

std::string element_rgba(const ElementDefs& defs, const std::string& element_id, double alpha)
{
    Rgb rgb;
    try {
        rgb = hex_to_rgb(element_color(defs, element_id));
    } catch (const std::invalid_argument&) {
        // A colour from an imported preset may be malformed: draw it like an unknown id.
        rgb = hex_to_rgb(FALLBACK_ELEMENT_COLOR);
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, alpha);  // shortest round-trip form
    // std::to_chars writes no terminating zero, so the text must end at res.ptr. Its output
    // ignores the locale, so the decimal sign is always a point: "date" at 0.8 gives
    // "rgba(89,53,53,0.8)".
    const std::string a(buf, res.ptr);
    return "rgba(" + std::to_string(rgb.r) + "," + std::to_string(rgb.g) + "," + std::to_string(rgb.b) +
           "," + a + ")";
}

} // namespace mql
