// Reading BodySlide's group files, and writing one for a merged outfit.
#include "slider_groups.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

// Works in two passes: the first picks one element for each name, the second copies its members.
// The groups come out sorted by name, their members in file order with duplicates kept.
std::vector<SliderGroup> read_group_document(const tinyxml2::XMLDocument& document) {
    std::vector<SliderGroup> groups;
    const tinyxml2::XMLElement* root = document.FirstChildElement("SliderGroups");
    if (root == nullptr) {
        return groups;
    }
    // A map by name in BodySlide: the last group of a name is the one read.
    std::map<std::string, const tinyxml2::XMLElement*> by_name;
    for (const tinyxml2::XMLElement* group = root->FirstChildElement("Group"); group != nullptr;
         group = group->NextSiblingElement("Group")) {
        if (const char* name = group->Attribute("name")) {
            // Assignment replaces an earlier element and does not join the two: a group listed
            // with X and later again with Y ends up holding Y alone.
            by_name[name] = group;
        }
    }
    for (const auto& [name, group] : by_name) {
        SliderGroup read{name, {}};
        for (const tinyxml2::XMLElement* member = group->FirstChildElement("Member");
             member != nullptr; member = member->NextSiblingElement("Member")) {
            if (const char* outfit = member->Attribute("name")) {
                read.members.emplace_back(outfit);
            }
        }
        groups.push_back(std::move(read));
    }
    return groups;
}

// Decides by name over all the groups together, not entry by entry. If one entry of G lists
// outfit_1 and another entry of G lists merged_outfit, G lands in both sets and is left out.
std::vector<std::string> groups_to_join(const std::vector<SliderGroup>& groups,
                                        const char* outfit_1, const char* outfit_2,
                                        const char* merged_outfit) {
    std::set<std::string> listing;
    std::set<std::string> holding_the_merge;
    for (const SliderGroup& group : groups) {
        const auto lists = [&group](const char* outfit) {
            return std::find(group.members.begin(), group.members.end(), outfit) !=
                   group.members.end();
        };
        if (lists(outfit_1) || lists(outfit_2)) {
            listing.insert(group.name);
        }
        if (lists(merged_outfit)) {
            holding_the_merge.insert(group.name);
        }
    }
    std::vector<std::string> to_join;
    // set_difference needs both ranges sorted in the same order, which the two sets give.
    std::set_difference(listing.begin(), listing.end(), holding_the_merge.begin(),
                        holding_the_merge.end(), std::back_inserter(to_join));
    return to_join;
}

// Each attribute is pushed right after its element is opened, while the start tag can still take
// it. With no groups, the text is an empty root element.
std::string group_file_text(const std::vector<std::string>& groups, const char* merged_outfit) {
    tinyxml2::XMLPrinter printer;
    printer.OpenElement("SliderGroups");
    for (const std::string& group : groups) {
        printer.OpenElement("Group");
        printer.PushAttribute("name", group.c_str());
        printer.OpenElement("Member");
        printer.PushAttribute("name", merged_outfit);
        printer.CloseElement();
        printer.CloseElement();
    }
    printer.CloseElement();
    // The characters belong to the printer, so they are copied into the returned string before it
    // is destroyed.
    return printer.CStr();
}
