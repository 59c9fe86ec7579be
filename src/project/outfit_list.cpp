// Listing a project's outfits, and finding the name a modder meant.
#include "outfit_list.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ascii_case.h"
#include "edit_distance.h"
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

// How many edits from a name of `typed_length` bytes a name may be.
std::size_t edits_allowed(std::size_t typed_length) {
    if (typed_length <= 7) {
        return 1;
    }
    return typed_length <= 11 ? 2 : 3;
}

// A byte of a word: an ASCII letter or digit, or a byte of a letter past
// ASCII (UTF-8), which these names do not split.
bool in_a_word(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte >= 0x80;
}

// Whether `text` is one word and nothing else.
bool is_one_word(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), in_a_word);
}

// Whether `word` is one of the words of `text`, both in lower case.
bool holds_word(const std::string& text, const std::string& word) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && in_a_word(text[end])) {
            ++end;
        }
        if (end - start == word.size() && text.compare(start, end - start, word) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// What each rule of closest_outfit_names says of one name.
struct Candidate {
    const char* name;
    bool equal;
    bool begins_with_it;
    std::size_t edits;  // up to the bound, else the bound + 1
    bool holds_it_as_a_word;
};

// The names of `candidates` for which `fits` holds.
template <typename Fits>
std::vector<const Candidate*> fitting(const std::vector<Candidate>& candidates, Fits fits) {
    std::vector<const Candidate*> chosen;
    for (const Candidate& candidate : candidates) {
        if (fits(candidate)) {
            chosen.push_back(&candidate);
        }
    }
    return chosen;
}

// The names meant, by the first rule that fits.
std::vector<const Candidate*> meant_names(const std::vector<Candidate>& candidates,
                                          std::size_t bound) {
    std::vector<const Candidate*> equal =
        fitting(candidates, [](const Candidate& candidate) { return candidate.equal; });
    if (!equal.empty()) {
        return equal;
    }
    std::vector<const Candidate*> beginning =
        fitting(candidates, [](const Candidate& candidate) { return candidate.begins_with_it; });
    if (beginning.size() == 1) {
        return beginning;
    }
    std::vector<const Candidate*> near = fitting(
        candidates, [bound](const Candidate& candidate) { return candidate.edits <= bound; });
    std::stable_sort(near.begin(), near.end(),
                     [](const Candidate* a, const Candidate* b) { return a->edits < b->edits; });
    if (!near.empty()) {
        return near;
    }
    if (!beginning.empty()) {
        return beginning;
    }
    std::vector<const Candidate*> word = fitting(
        candidates, [](const Candidate& candidate) { return candidate.holds_it_as_a_word; });
    return word.size() == 1 ? word : std::vector<const Candidate*>{};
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

ClosestNames closest_outfit_names(const std::vector<const char*>& names, const char* typed) {
    const std::string wanted = lower_ascii(typed);
    const std::size_t bound = edits_allowed(wanted.size());
    const bool one_word = is_one_word(wanted);
    // Every name begins with the empty one, and a short one is a few edits
    // from it: that says nothing.
    const bool typed_any = !wanted.empty();
    std::vector<Candidate> candidates;
    candidates.reserve(names.size());
    for (const char* name : names) {
        const std::string lower = lower_ascii(name);
        candidates.push_back(Candidate{name, lower == wanted,
                                       typed_any && lower.compare(0, wanted.size(), wanted) == 0,
                                       typed_any ? edit_distance(wanted, lower, bound) : bound + 1,
                                       one_word && holds_word(lower, wanted)});
    }
    const std::vector<const Candidate*> meant = meant_names(candidates, bound);
    ClosestNames closest;
    closest.meant = meant.size();
    std::vector<bool> taken(candidates.size(), false);
    for (const Candidate* candidate : meant) {
        closest.names.push_back(candidate->name);
        taken[static_cast<std::size_t>(candidate - candidates.data())] = true;
    }
    // The rest: those that a rule fits first, the fewest edits first.
    std::vector<const Candidate*> rest;
    for (std::size_t at = 0; at < candidates.size(); ++at) {
        if (!taken[at]) {
            rest.push_back(&candidates[at]);
        }
    }
    const auto order = [bound](const Candidate* candidate) {
        const bool fits = candidate->equal || candidate->begins_with_it ||
                          candidate->edits <= bound || candidate->holds_it_as_a_word;
        return std::make_pair(fits ? 0 : 1, candidate->edits);
    };
    std::stable_sort(rest.begin(), rest.end(), [&order](const Candidate* a, const Candidate* b) {
        return order(a) < order(b);
    });
    for (const Candidate* candidate : rest) {
        closest.names.push_back(candidate->name);
    }
    return closest;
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
