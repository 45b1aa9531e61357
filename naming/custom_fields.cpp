/*
 * Builds and checks the ids, labels and colours of custom fields and iterators. FieldCounter turns
 * each candidate number into an id with field_id to ask whether it is taken, but returns only the
 * number, so the caller has to build the id again with the same kind. FieldColourSource draws a
 * hue and sends it through field_colour_for_hue to hsv_colour.
 */
#include "naming/custom_fields.h"

#include "naming/element_defs.h"

#include <cstdio>

namespace mql {

namespace {
const char* prefix_of(FieldKind kind) { return kind == FieldKind::Custom ? CUSTOM_ID_PREFIX : ITERATOR_ID_PREFIX; }

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
} // namespace

std::string field_id(FieldKind kind, std::int64_t n) { return prefix_of(kind) + std::to_string(n); }

std::string default_field_label(FieldKind kind, std::int64_t n)
{
    return (kind == FieldKind::Custom ? "Custom " : "Iter ") + std::to_string(n);
}

bool is_field_id_of_kind(FieldKind kind, std::string_view id)
{
    const std::string_view prefix = prefix_of(kind);
    // The bare prefix is refused here because the digit loop would accept an empty rest: "custom_"
    // fails, "custom_12" passes.
    if (!id.starts_with(prefix) || id.size() == prefix.size()) return false;
    for (char c : id.substr(prefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

std::int64_t FieldCounter::next(FieldKind kind, const IdTaken& taken)
{
    // Ids are tested for the given kind alone: from 2, with custom_3 taken, a custom field gets 4
    // while an iterator would get 3. An empty `taken` skips the test.
    ++value_;
    while (taken && taken(field_id(kind, value_))) ++value_;
    return value_;
}

std::string hsv_colour(int hue_degrees, double saturation, double value)
{
    // The usual six-sector conversion of HSV with h, s, v in [0, 1].
    const double h = hue_degrees / 360.0;
    double r = value, g = value, b = value;
    if (saturation != 0.0) {
        // Hue 210 with saturation 0.7 and value 0.8 gives h * 6 = 3.5, so sector 3 with f = 0.5, p
        // = 0.24 and q = 0.52, written as "#3d84cc".
        int i = static_cast<int>(h * 6.0);
        const double f = h * 6.0 - i;
        const double p = value * (1.0 - saturation);
        const double q = value * (1.0 - saturation * f);
        const double t = value * (1.0 - saturation * (1.0 - f));
        // Keeps the sector within 0 to 5, so hue 360 lands in sector 0 like hue 0.
        switch (((i % 6) + 6) % 6) {
        case 0: r = value; g = t; b = p; break;
        case 1: r = q; g = value; b = p; break;
        case 2: r = p; g = value; b = t; break;
        case 3: r = p; g = q; b = value; break;
        case 4: r = t; g = p; b = value; break;
        default: r = value; g = p; b = q; break;
        }
    }
    const auto channel = [](double c) { return static_cast<int>(c * 255); };
    char buf[8];
    // The masks hold each channel to two digits, so "#", six digits and the terminator exactly
    // fill the buffer.
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(r) & 0xff, channel(g) & 0xff, channel(b) & 0xff);
    return buf;
}

std::string field_colour_for_hue(FieldKind kind, int hue_degrees)
{
    return kind == FieldKind::Custom ? hsv_colour(hue_degrees, 0.7, 0.8) : hsv_colour(hue_degrees, 0.6, 0.75);
}

bool is_hex_colour(std::string_view colour)
{
    if (colour.size() != 7 || colour.front() != '#') return false;
    for (char c : colour.substr(1))
        if (!is_hex_digit(c)) return false;
    return true;
}

FieldColourSource::FieldColourSource() : rng_(std::random_device{}()) {}

std::string FieldColourSource::next(FieldKind kind)
{
    std::uniform_int_distribution<int> hue(0, 359);
    return field_colour_for_hue(kind, hue(rng_));
}

} // namespace mql
