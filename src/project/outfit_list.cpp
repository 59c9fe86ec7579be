// Listing a project's outfits, and finding the name a modder meant.
#include "outfit_list.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "name_table.h"

namespace {

// The SliderSet children of `root` as BodySlide's SliderSetFile walks them.
template <typename Visit>
void for_each_set(const tinyxml2::XMLElement& root, Visit visit) {
    for (const tinyxml2::XMLElement* set = root.FirstChildElement("SliderSet"); set != nullptr;
         set = set->NextSiblingElement("SliderSet")) {
        visit(*set);
    }
}

// The number of children of `parent` named `name`.
std::size_t count_children(const tinyxml2::XMLElement& parent, const char* name) {
    std::size_t count = 0;
    for (const tinyxml2::XMLElement* child = parent.FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name)) {
        ++count;
    }
    return count;
}

// The number of edits from `a` to `b`, or `bound` + 1 where it is more than
// `bound`. Only the cells within `bound` of the diagonal are worked out, so
// that two long names cost their length, not its square.
std::size_t edit_distance(const std::string& a, const std::string& b, std::size_t bound) {
    const std::size_t too_far = bound + 1;
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > bound) {
        return too_far;
    }
    std::vector<std::size_t> previous(b.size() + 1, too_far);
    std::vector<std::size_t> current(b.size() + 1, too_far);
    for (std::size_t j = 0; j <= std::min(b.size(), bound); ++j) {
        previous[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        const std::size_t first = i > bound ? i - bound : 0;
        const std::size_t last = std::min(b.size(), i + bound);
        std::fill(current.begin(), current.end(), too_far);
        if (first == 0) {
            current[0] = i;
        }
        for (std::size_t j = std::max<std::size_t>(first, 1); j <= last; ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            const std::size_t deletion = previous[j] + 1;
            const std::size_t insertion = current[j - 1] + 1;
            current[j] = std::min({substitution, deletion, insertion, too_far});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::size_t edits_allowed(std::size_t typed_length) {
    if (typed_length <= 7) {
        return 1;
    }
    return typed_length <= 11 ? 2 : 3;
}

}  // namespace

std::vector<ListedOutfit> list_outfits(const tinyxml2::XMLElement& root) {
    std::vector<ListedOutfit> outfits;
    // Where in `outfits` the last set of each name stands.
    NameTable<std::size_t> last_of_name(count_children(root, "SliderSet"));
    for_each_set(root, [&outfits, &last_of_name](const tinyxml2::XMLElement& set) {
        const tinyxml2::XMLElement* folder = set.FirstChildElement("DataFolder");
        const char* name = set.Attribute("name");
        // The later set of a name takes the earlier one's place in the map.
        if (name != nullptr) {
            const auto [last, first_of_name] = last_of_name.emplace(name, outfits.size());
            if (!first_of_name) {
                outfits[*last].shown_by_bodyslide = false;
                *last = outfits.size();
            }
        }
        outfits.push_back(ListedOutfit{name, count_children(set, "Shape"),
                                       count_children(set, "Slider"),
                                       folder != nullptr ? folder->GetText() : nullptr, true});
    });
    return outfits;
}

std::vector<const char*> outfit_names(const tinyxml2::XMLElement& root) {
    std::vector<const char*> names;
    NameTable<bool> seen(count_children(root, "SliderSet"));
    for_each_set(root, [&names, &seen](const tinyxml2::XMLElement& set) {
        const char* name = set.Attribute("name");
        if (name != nullptr && seen.emplace(name, true).second) {
            names.push_back(name);
        }
    });
    return names;
}

const char* closest_outfit_name(const std::vector<const char*>& names, const char* typed) {
    const std::string wanted = lower_ascii(typed);
    // Each rule in turn; one that fits two names chooses neither, and the
    // next rule is tried.
    const char* chosen = nullptr;
    std::size_t fitting = 0;
    auto consider = [&chosen, &fitting](const char* name) {
        chosen = name;
        ++fitting;
    };
    for (const char* name : names) {
        if (lower_ascii(name) == wanted) {
            consider(name);
        }
    }
    if (fitting == 1) {
        return chosen;
    }
    fitting = 0;
    if (!wanted.empty()) {
        for (const char* name : names) {
            if (lower_ascii(name).compare(0, wanted.size(), wanted) == 0) {
                consider(name);
            }
        }
        if (fitting == 1) {
            return chosen;
        }
    }
    const std::size_t bound = edits_allowed(wanted.size());
    std::size_t best = bound + 1;
    fitting = 0;
    for (const char* name : names) {
        const std::size_t distance = edit_distance(wanted, lower_ascii(name), bound);
        if (distance < best) {
            best = distance;
            fitting = 0;
        }
        if (distance == best && distance <= bound) {
            consider(name);
        }
    }
    return fitting == 1 ? chosen : nullptr;
}

std::size_t count_sets_named(const tinyxml2::XMLElement& root, const char* outfit_name) {
    std::size_t count = 0;
    for_each_set(root, [&count, outfit_name](const tinyxml2::XMLElement& set) {
        const char* name = set.Attribute("name");
        if (name != nullptr && std::strcmp(name, outfit_name) == 0) {
            ++count;
        }
    });
    return count;
}
