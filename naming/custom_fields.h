#pragma once
// Custom fields and iterators without their widgets: the element ids they get,
// their default labels and the random colours they are drawn in.
//
// Both kinds share one running number. A new field raises it by one and takes
// "custom_{n}" or "iter_{n}"; when that id is still taken (a preset brought it
// in), the number moves on to the next free one. The number is never lowered,
// so a deleted field's id is not given out again.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace mql {

enum class FieldKind { Custom, Iterator };

// "custom_{n}" or "iter_{n}".
std::string field_id(FieldKind kind, std::int64_t n);
// "Custom {n}" or "Iter {n}".
std::string default_field_label(FieldKind kind, std::int64_t n);
// Whether `id` is the kind's prefix followed by one or more decimal digits.
bool is_field_id_of_kind(FieldKind kind, std::string_view id);

class FieldCounter {
public:
    // Tells whether an element id exists right now.
    using IdTaken = std::function<bool(const std::string&)>;

    std::int64_t value() const { return value_; }
    // Raises the number by one, then on past every number whose id is taken;
    // returns the number the new field is named after.
    std::int64_t next(FieldKind kind, const IdTaken& taken);
    // Raises the number by one for a field that brings its own id.
    void advance() { ++value_; }

private:
    std::int64_t value_ = 0;
};

// "#rrggbb" (lower case) of a whole-degree hue converted from HSV with the given
// saturation and value; each channel is the component times 255, truncated.
std::string hsv_colour(int hue_degrees, double saturation, double value);
// The colour of a field of `kind` at a hue: saturation 0.7 and value 0.8 for custom
// fields, 0.6 and 0.75 for iterators.
std::string field_colour_for_hue(FieldKind kind, int hue_degrees);
// Whether `colour` is "#" followed by exactly six hexadecimal digits.
bool is_hex_colour(std::string_view colour);

// Random field colours: a random whole-degree hue from 0 to 359 per colour.
// Seeded, the sequence repeats (tests); by default seeded from the system.
class FieldColourSource {
public:
    FieldColourSource();
    explicit FieldColourSource(std::uint32_t seed) : rng_(seed) {}
    void seed(std::uint32_t seed) { rng_.seed(seed); }
    std::string next(FieldKind kind);

private:
    std::mt19937 rng_;
};

} // namespace mql
