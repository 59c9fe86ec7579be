#include "shapedata/record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string hash_a(64, 'a');
const std::string hash_b(64, 'b');

TEST(RecordTest, ReadsBackWhatItWritesWhateverTheNamesHold) {
    Record record;
    record.put({hash_a, "ShapeData/M/Body.osd", {"SliderSets/M.osp", "Merged"}});
    record.put({hash_b, "ShapeData/M/a\tb\\c.nif", {"SliderSets/x\ny.osp", "Out\rfit \\t"}});
    Record read;
    int bad_line = 0;
    ASSERT_TRUE(parse_record(record_text(record), read, bad_line)) << bad_line;
    ASSERT_EQ(read.entries().size(), 2U);
    EXPECT_EQ(read.entries()[1].path, "ShapeData/M/a\tb\\c.nif");
    EXPECT_EQ(read.entries()[1].merge.project, "SliderSets/x\ny.osp");
    EXPECT_EQ(read.entries()[1].merge.outfit, "Out\rfit \\t");
    EXPECT_EQ(record_text(read), record_text(record));
}

TEST(RecordTest, KnowsAFileAndAMergeByTheirNamesInAnyCase) {
    Record record;
    record.put({hash_a, "ShapeData/M/Body.osd", {"SliderSets/M.osp", "Merged"}});
    ASSERT_NE(record.entry_of("shapedata/m/body.OSD"), nullptr);
    EXPECT_EQ(record.entry_of("ShapeData/M/Body2.osd"), nullptr);
    const MergeOfRecord same{"sliderSETS/m.osp", "Merged"};
    const MergeOfRecord other_outfit{"SliderSets/M.osp", "merged"};
    EXPECT_TRUE(record.entries()[0].merge.same_as(same));
    EXPECT_FALSE(record.entries()[0].merge.same_as(other_outfit));
    record.put({hash_b, "SHAPEDATA/M/BODY.OSD", {"SliderSets/M.osp", "Merged"}});
    ASSERT_EQ(record.entries().size(), 1U);
    EXPECT_EQ(record.entries()[0].sha256, hash_b);
}

TEST(RecordTest, KeepsOnlyTheFilesOfAMergeItIsToldToAndEveryOtherMergesFiles) {
    Record record;
    const MergeOfRecord mine{"SliderSets/M.osp", "Merged"};
    const MergeOfRecord theirs{"SliderSets/N.osp", "Other"};
    record.put({hash_a, "ShapeData/M/a.osd", mine});
    record.put({hash_a, "ShapeData/M/b.osd", mine});
    record.put({hash_a, "ShapeData/M/c.osd", theirs});
    record.keep_only(mine, {"shapedata/m/B.osd"});
    ASSERT_EQ(record.entries().size(), 2U);
    EXPECT_EQ(record.entries()[0].path, "ShapeData/M/b.osd");
    EXPECT_EQ(record.entries()[1].path, "ShapeData/M/c.osd");
}

TEST(RecordTest, RefusesATextThatIsNoRecordAndSaysWhere) {
    const std::string head =
        "quorvel record: files quorvel wrote for merges (SHA-256, file, project, outfit)\n";
    const std::string good = hash_a + "\tShapeData/M/a.osd\tSliderSets/M.osp\tMerged\n";
    const struct {
        std::string text;
        int bad_line;
    } cases[] = {
        {"", 1},
        {"something else\n", 1},
        {head + good + hash_a + "\tShapeData/M/a.osd\tSliderSets/M.osp\n", 3},
        {head + "abc\tShapeData/M/a.osd\tSliderSets/M.osp\tMerged\n", 2},
        {head + hash_a + "\tShapeData/M/a\\x.osd\tSliderSets/M.osp\tMerged\n", 2},
        {head + hash_a + "\t\tSliderSets/M.osp\tMerged\n", 2},
        {head + good + hash_a + "\tShapeData/M/b.osd\tSliderSets/M.osp\tMerged\textra\n", 3},
    };
    for (const auto& test : cases) {
        Record record;
        int bad_line = 0;
        EXPECT_FALSE(parse_record(test.text, record, bad_line)) << test.text;
        EXPECT_EQ(bad_line, test.bad_line) << test.text;
    }
    Record record;
    int bad_line = 0;
    EXPECT_TRUE(parse_record(head + good, record, bad_line));
    std::string crlf = head + good;
    crlf.insert(crlf.find('\n'), "\r");
    EXPECT_TRUE(parse_record(crlf, record, bad_line)) << "an editor's CR LF";
}

}  // namespace
