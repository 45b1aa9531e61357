#pragma once
// The naming-element registry: element id -> label shown on chips and colour
// used on chips, preview segments and highlighted inputs. Eleven built-in
// elements; custom fields ("custom_{n}") and iterators ("iter_{n}") are added,
// relabelled and removed at run time by their owner (the main window).
// Also the colour helpers and the item lists of the naming inputs, so that the
// widget layer and the composer read them from one place.
#include "base/ordered_map.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mql {

struct ElementDef {
    std::string label;  // text on chips
    std::string color;  // "#rrggbb"
    bool operator==(const ElementDef&) const = default;
};

// Ordered id -> definition; iteration follows registration order.
using ElementDefs = OrderedMap<std::string, ElementDef>;

// Ids of the built-in elements, in registry order (also the default active order).
inline const std::vector<std::string> BUILTIN_ELEMENT_IDS = {
    "date", "project", "version", "clip_type", "format", "track",
    "ov_dub", "language", "fps", "bit_depth", "sample_rate"};

// The built-in registry: the starting value of every element registry.
const ElementDefs& builtin_element_defs();
// A fresh registry holding the eleven built-in elements (for the owner to extend).
ElementDefs default_element_defs();

inline constexpr const char* CUSTOM_ID_PREFIX = "custom_";
inline constexpr const char* ITERATOR_ID_PREFIX = "iter_";
bool is_custom_field_id(std::string_view element_id);
bool is_iterator_id(std::string_view element_id);
bool is_builtin_element(std::string_view element_id);

// Colour of ids that are not in the registry (and of malformed registry colours).
inline constexpr const char* FALLBACK_ELEMENT_COLOR = "#444444";

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
// Reads the three two-digit hexadecimal pairs after an optional "#".
// Throws std::invalid_argument for any other text.
Rgb hex_to_rgb(std::string_view hex);
// The registry colour of `element_id`, or FALLBACK_ELEMENT_COLOR.
std::string element_color(const ElementDefs& defs, const std::string& element_id);
// "rgba({r},{g},{b},{alpha})" of the element's colour; alpha in its shortest
// decimal form ("0", "0.8", "1").
std::string element_rgba(const ElementDefs& defs, const std::string& element_id, double alpha);
// The registry label of `element_id`, or the id itself when it is not registered.
std::string element_label(const ElementDefs& defs, const std::string& element_id);

// ---- Items and defaults of the main window's naming inputs -----------------

inline const std::vector<std::string> FORMAT_ITEMS = {"Theatrical", "TV_R128", "NF", "HE", "WEB"};
inline const std::vector<std::string> DATE_FORMAT_ITEMS = {"YYMMDD", "DDMMYY", "MMDDYY"};
inline const std::vector<std::string> CLIP_TYPE_ITEMS = {"LP", "Reels", "S_Ep"};
inline const std::vector<std::string> OV_DUB_ITEMS = {"OV", "DUB"};
inline const std::vector<std::string> FPS_ITEMS = {"24fps", "25fps", "23.976fps", "29.976fps", "30fps"};
inline const std::vector<std::string> SAMPLE_RATE_ITEMS = {"44.1", "48", "96"};
inline const std::vector<std::string> BIT_DEPTH_ITEMS = {"16", "24", "32"};
inline const std::vector<std::string> ITERATOR_FORMAT_ITEMS = {"1", "01", "001", "A", "a"};

// Items selected at start (index into the lists above).
inline constexpr int FORMAT_DEFAULT_INDEX = 0;
inline constexpr int DATE_FORMAT_DEFAULT_INDEX = 0;
inline constexpr int CLIP_TYPE_DEFAULT_INDEX = 0;
inline constexpr int OV_DUB_DEFAULT_INDEX = 0;
inline constexpr int FPS_DEFAULT_INDEX = 0;
inline constexpr int SAMPLE_RATE_DEFAULT_INDEX = 1;  // "48"
inline constexpr int BIT_DEPTH_DEFAULT_INDEX = 1;    // "24"
inline constexpr bool USE_TODAY_DEFAULT = true;

// Placeholders of the text inputs.
inline constexpr const char* PROJECT_PLACEHOLDER = "e.g. MyFilm";
inline constexpr const char* VERSION_PLACEHOLDER = "e.g. V1";
inline constexpr const char* SEASON_PLACEHOLDER = "1";
inline constexpr const char* REEL_ORDER_PLACEHOLDER = "e.g. 4-6 or 2,3,5";
inline constexpr const char* LANGUAGE_PLACEHOLDER = "e.g. EN, DE";

} // namespace mql
