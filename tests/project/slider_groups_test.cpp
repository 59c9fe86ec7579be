/*
 * Checks slider group files in three steps: reading groups from parsed XML, choosing which of them
 * a merged outfit joins, and writing a file that the same reader takes back.
 */
#include "project/slider_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::parse_project;

TEST(SliderGroupsTest, ReadsAFileAsBodySlideDoes) {
    auto document = parse_project(R"(<SliderGroups>
    <Group name="CBBE"><Member name="Ranger Armor"/><Member/><Member name="Boots"/></Group>
    <Group><Member name="Nameless"/></Group>
    <Group name="UNP"><Member name="Old"/></Group>
    <Group name="UNP"><Member name="New"/></Group>
</SliderGroups>)");
    const std::vector<SliderGroup> groups = read_group_document(*document);
    // Four Group elements give two groups: the nameless one is dropped, and the second UNP
    // replaces the first, so Old is gone. The Member without a name is skipped too.
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].name, "CBBE");
    EXPECT_EQ(groups[0].members, (std::vector<std::string>{"Ranger Armor", "Boots"}));
    EXPECT_EQ(groups[1].name, "UNP");
    EXPECT_EQ(groups[1].members, (std::vector<std::string>{"New"}));
    EXPECT_TRUE(read_group_document(*parse_project("<Groups/>")).empty());
}

TEST(SliderGroupsTest, JoinsEveryGroupOfEitherOriginalThatLacksTheMerge) {
    const std::vector<SliderGroup> groups{{"Zeta", {"Cloak"}},        {"Armor", {"Ranger Armor"}},
                                          {"Armor", {"Other"}},       {"Done", {"Cloak", "Merged"}},
                                          {"Case", {"ranger armor"}}, {"Cloaks", {"Cloak"}}};
    // Zeta and Cloaks match by Cloak, Armor by its first entry; Done already holds Merged, and
    // Case differs in letter case. The names come back sorted, not in input order.
    EXPECT_EQ(groups_to_join(groups, "Ranger Armor", "Cloak", "Merged"),
              (std::vector<std::string>{"Armor", "Cloaks", "Zeta"}));
    EXPECT_TRUE(groups_to_join(groups, "None", "Nothing", "Merged").empty());
}

TEST(SliderGroupsTest, WritesAFileThatReadsBackWithTheMergeInEachGroup) {
    // Ampersand, quotes and angle brackets would break the XML or change the names if written
    // unescaped.
    const std::string text = group_file_text({"A & B", "CBBE \"SE\""}, "Merged <1>");
    auto document = parse_project(text);
    const std::vector<SliderGroup> groups = read_group_document(*document);
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].name, "A & B");
    EXPECT_EQ(groups[1].name, "CBBE \"SE\"");
    for (const SliderGroup& group : groups) {
        EXPECT_EQ(group.members, std::vector<std::string>{"Merged <1>"});
    }
}

}  // namespace
