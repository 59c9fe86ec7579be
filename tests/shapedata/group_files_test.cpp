#include "shapedata/group_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/slider_groups.h"
#include "shapedata/sha256.h"
#include "support/table_view.h"

namespace {

using test_support::TableView;

const RunSettings settings{"In/SliderSets/a.osp",
                           "Ranger Armor",
                           "Mods/B/SliderSets/b.osp",
                           "Ranger Cloak",
                           "RangerAC.nif",
                           "Out/SliderSets/Merged.osp",
                           "RangerAC",
                           "meshes\\r",
                           "rac",
                           "Ranger AC"};

std::string group(const std::string& name, const std::vector<std::string>& members) {
    std::string text = "<Group name=\"" + name + "\">";
    for (const std::string& member : members) {
        text += "<Member name=\"" + member + "\"/>";
    }
    return text + "</Group>";
}

std::string file_of(const std::string& groups) {
    return "<SliderGroups>" + groups + "</SliderGroups>";
}

std::string sha256_of(const std::string& bytes) {
    Sha256 hash;
    hash.add(bytes.data(), bytes.size());
    return hash.hex_digest();
}

// The output's layout and record, as the data check leaves them.
LayoutWrites writes_for_output() {
    LayoutWrites writes;
    writes.layout = "Out";
    writes.target_folder = "Out/ShapeData/RangerAC";
    writes.merge = {"SliderSets/Merged.osp", "Ranger AC"};
    return writes;
}

// Every group file of each layout, at any depth and of either case of
// ending, read as BodySlide reads it: the groups that list an original and
// not the merge, in the order of their names.
TEST(CheckGroupsTest, FindsTheOriginalsGroupsInEveryLayout) {
    const TableView view(TableView::Files{
        {"In/SliderGroups/CBBE.xml", file_of(group("CBBE", {"Ranger Armor"}))},
        {"In/SliderGroups/deep/More.XML",
         file_of(group("Armor", {"Other"}) + group("Zeta", {"Ranger Cloak"}))},
        {"In/SliderGroups/notes.txt", file_of(group("Text", {"Ranger Armor"}))},
        {"In/SliderGroups/broken.xml", "<SliderGroups><Group name=\"Broken\">"},
        {"Mods/B/sliderGroups/B.xml", file_of(group("Armor", {"Ranger Cloak"}))},
        {"Out/SliderGroups/Done.xml", file_of(group("Done", {"Ranger Armor", "Ranger AC"}))}});
    for (const bool copy : {false, true}) {
        LayoutWrites writes = writes_for_output();
        GroupsReport report;
        check_groups(settings, copy, view, writes, report);
        EXPECT_EQ(report.to_join, (std::vector<std::string>{"Armor", "CBBE", "Zeta"}));
        EXPECT_FALSE(report.taken);
        ASSERT_EQ(writes.files.size(), copy ? 1U : 0U);
        if (copy) {
            EXPECT_EQ(writes.files[0].path, "Out/SliderGroups/Merged.xml");
            EXPECT_FALSE(writes.files[0].replaces);
            EXPECT_EQ(writes.files[0].bytes, group_file_text(report.to_join, "Ranger AC"));
        }
    }
}

// quorvel's own earlier group file for this merge counts for no group, and
// is replaced where the groups it must list changed; left, and kept in the
// record, where they did not. A file of another's at its name is left.
TEST(CheckGroupsTest, ReplacesOnlyItsOwnEarlierFile) {
    const std::string now = group_file_text({"CBBE"}, "Ranger AC");
    const std::string earlier = group_file_text({"CBBE", "Gone"}, "Ranger AC");
    const std::string base = file_of(group("CBBE", {"Ranger Armor"}));
    const struct {
        const char* label;
        std::string there;
        bool recorded;
        std::size_t files;
        bool kept;
        bool taken;
    } cases[] = {
        {"an_earlier_own_file_of_other_groups", earlier, true, 1, false, false},
        {"an_own_file_of_the_same_groups", now, true, 0, true, false},
        {"a_file_of_another", file_of(group("Other", {"Somebody"})), false, 0, false, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const TableView view(TableView::Files{{"In/SliderGroups/CBBE.xml", base},
                                              {"Out/SliderGroups/Merged.xml", test.there}});
        LayoutWrites writes = writes_for_output();
        if (test.recorded) {
            writes.record.put({sha256_of(test.there), "SliderGroups/Merged.xml", writes.merge});
        }
        GroupsReport report;
        check_groups(settings, true, view, writes, report);
        EXPECT_EQ(report.to_join, std::vector<std::string>{"CBBE"});
        ASSERT_EQ(writes.files.size(), test.files);
        if (test.files == 1) {
            EXPECT_TRUE(writes.files[0].replaces);
            EXPECT_EQ(writes.files[0].bytes, now);
        }
        EXPECT_EQ(writes.kept.size(), test.kept ? 1U : 0U);
        EXPECT_EQ(report.taken.has_value(), test.taken);
    }
}

}  // namespace
