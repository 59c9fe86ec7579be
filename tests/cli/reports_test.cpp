/*
 * Pins down, word for word, the lines that the program's reports print about projects, outfits and
 * data files. The tests on projects parse a small XML text and hand its root element to the
 * function under test; those on commands and data files fill the structures by hand. Most compare
 * the whole result, so an added, lost or reordered line fails too. Names go in with raw control
 * bytes and must come out escaped, which keeps a report line to one line.
 */
#include "cli/reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using test_support::parse_project;

TEST(ListedLinesTest, ListsEverySetOfTheRootAndMarksThoseALaterOneHides) {
    // Five sets are direct children of the root and are counted, the nameless one included; the
    // one inside the group is not. Both "Cloak" sets are listed with their own counts, and the
    // earlier one gets the note. The last set has no DataFolder element, which reads "no data
    // folder", and its character references 9 and 127 arrive as raw bytes to be escaped.
    auto document = parse_project(R"(<SliderSetInfo version="1">
    <SliderSet name="Cloak">
        <DataFolder>Old</DataFolder>
        <Shape>Cloak</Shape>
        <Slider name="A"/>
    </SliderSet>
    <Group><SliderSet name="Inside a group"/></Group>
    <SliderSet name="Boots"><Shape>L</Shape><Shape>R</Shape><DataFolder>B</DataFolder></SliderSet>
    <SliderSet name="Cloak"><DataFolder>New</DataFolder><Slider name="A"/><Slider name="B"/></SliderSet>
    <SliderSet><DataFolder>None</DataFolder></SliderSet>
    <SliderSet name="Tab&#9;and&#127;"/>
</SliderSetInfo>)");
    const std::string hidden = "; BodySlide shows a later outfit of this name instead";
    const std::vector<std::string> expected{
        "Hoods.osp: 5 outfits",
        "  \"Cloak\": 1 shape, 1 slider, data folder \"Old\"" + hidden,
        "  \"Boots\": 2 shapes, 0 sliders, data folder \"B\"",
        "  \"Cloak\": 0 shapes, 2 sliders, data folder \"New\"",
        "  (a set without a name): 0 shapes, 0 sliders, data folder \"None\"",
        "  \"Tab\\x09and\\x7f\": 0 shapes, 0 sliders, no data folder"};
    EXPECT_EQ(listed_lines("Hoods.osp", *document->RootElement()), expected);
}

// A project of `count` outfits named "Outfit 1" to "Outfit N", the first
// of them twice.
std::string project_of(int count) {
    // This extra "Outfit 1" makes count + 1 sets but only count different names, so a list that
    // didn't drop repeats would be one too long.
    std::string xml = "<SliderSetInfo version=\"1\"><SliderSet name=\"Outfit 1\"/>";
    for (int number = 1; number <= count; ++number) {
        xml += "<SliderSet name=\"Outfit " + std::to_string(number) + "\"/>";
    }
    return xml + "</SliderSetInfo>";
}

// Twenty names are all shown; past them, the lines say how many more and
// how to list them.
TEST(MissingOutfitLinesTest, ListsUpToTwentyNamesEachOnce) {
    for (int count : {20, 21, 30}) {
        auto document = parse_project(project_of(count));
        const std::vector<std::string> lines =
            missing_outfit_lines(*document->RootElement(), "Helmet", "My Mods\\a.osp");
        // For 20 names, a heading and 20 lines make 21. For 21 or 30 one more line tells of the
        // remaining 1 or 10. "Helmet" is like none of the names, so no suggestion follows. ASSERT
        // stops the test here, before the indexes below could run past the end.
        ASSERT_EQ(lines.size(), count == 20 ? 21U : 22U) << count;
        EXPECT_EQ(lines[0], "  the file holds " + std::to_string(count) + " outfits:");
        EXPECT_EQ(lines[1], "    \"Outfit 1\"");
        EXPECT_EQ(lines[2], "    \"Outfit 2\"");
        EXPECT_EQ(lines[20], "    \"Outfit 20\"");
        if (count > 20) {
            EXPECT_EQ(lines[21], "  and " + std::to_string(count - 20) +
                                     " more: quorvel --list \"My Mods\\a.osp\" lists them all");
        }
    }
}

TEST(MissingOutfitLinesTest, EndsWithTheClosestName) {
    // The set without a name is neither counted nor listed here, hence 2 outfits, whereas
    // listed_lines does count such a set. The name asked for differs from the second outfit's in
    // the case of one letter, and the suggestion escapes the newline just as the list does.
    auto document = parse_project(
        "<SliderSetInfo version=\"1\"><SliderSet name=\"CT77 Iron\"/>"
        "<SliderSet/><SliderSet name=\"Dragon&#10;bone\"/></SliderSetInfo>");
    const std::vector<std::string> expected{"  the file holds 2 outfits:", "    \"CT77 Iron\"",
                                            "    \"Dragon\\x0abone\"",
                                            "  did you mean \"Dragon\\x0abone\"?"};
    EXPECT_EQ(missing_outfit_lines(*document->RootElement(), "dragon\nbone", "a.osp"), expected);
}

// A project of outfits of `names`, in that order.
std::string project_named(const std::vector<std::string>& names) {
    std::string xml = "<SliderSetInfo version=\"1\">";
    for (const std::string& name : names) {
        xml += "<SliderSet name=\"" + name + "\"/>";
    }
    return xml + "</SliderSetInfo>";
}

TEST(MissingOutfitLinesTest, NamesUpToFiveNamesMeantClosestFirst) {
    auto document = parse_project(project_named(
        {"Cloak A12", "Cloak A1", "Cloak A2", "Cloak A3", "Cloak A4", "Cloak A5", "Cloak A6"}));
    const std::vector<std::string> lines =
        missing_outfit_lines(*document->RootElement(), "Cloak A", "a.osp");
    // A heading, seven names and five suggestions. "Cloak A1" to "Cloak A6" are each one character
    // from "Cloak A" and keep the file's order, so the limit of five cuts off A6. "Cloak A12" is
    // two characters away and isn't suggested, though it stands first in the file.
    ASSERT_EQ(lines.size(), 13U);
    EXPECT_EQ(lines[8], "  did you mean \"Cloak A1\"?");
    EXPECT_EQ(lines[9], "  or \"Cloak A2\"?");
    EXPECT_EQ(lines[12], "  or \"Cloak A5\"?");
}

// Past twenty names the closest come first, so that the one meant is not
// among those left off.
TEST(MissingOutfitLinesTest, ShowsTheClosestFirstWhereNotAllAreShown) {
    std::vector<std::string> names;
    for (int number = 10; number < 35; ++number) {
        names.push_back("Body " + std::to_string(number));
    }
    names.emplace_back("Cuirass");
    auto document = parse_project(project_named(names));
    const std::vector<std::string> lines =
        missing_outfit_lines(*document->RootElement(), "Cuirasss", "a.osp");
    // 25 "Body" names and "Cuirass" make 26: a heading, 20 names, the line for the other 6 and one
    // suggestion. "Cuirass" is last in the file but moves to the front, and the 19 places left go
    // to "Body 10" to "Body 28" in file order.
    ASSERT_EQ(lines.size(), 23U);
    EXPECT_EQ(lines[0], "  the file holds 26 outfits:");
    EXPECT_EQ(lines[1], "    \"Cuirass\"");
    EXPECT_EQ(lines[2], "    \"Body 10\"");
    EXPECT_EQ(lines[20], "    \"Body 28\"");
    EXPECT_EQ(lines[21], "  and 6 more: quorvel --list \"a.osp\" lists them all");
    EXPECT_EQ(lines[22], "  did you mean \"Cuirass\"?");
}

TEST(MissingOutfitLinesTest, SaysSoOfAFileWithoutOutfits) {
    // The name asked for does exist, but inside a group, and the root's own set has no name.
    // Neither counts, and nothing is suggested.
    auto document = parse_project(
        "<SliderSetInfo version=\"1\"><Group><SliderSet name=\"A\"/></Group><SliderSet/>"
        "</SliderSetInfo>");
    EXPECT_EQ(missing_outfit_lines(*document->RootElement(), "A", "a.osp"),
              std::vector<std::string>{"  the file holds no outfits"});
}

// A name from a file is printed as the list prints it, its control bytes
// escaped, so that the command line stays one line; no outfit, no command.
TEST(MergeCommandLinesTest, NamesTheOutfitsAsTheListDoesAndOnlyWhereThereAreAny) {
    // File and name go into the command as pairs, in the order given. An escape has two hex
    // digits, so "\x0afeed" in the result is the newline followed by "feed".
    const std::vector<FoundOutfit> outfits{{"C:\\Mods\\a b.osp", "Line\nfeed"},
                                           {"C:\\Mods\\c.xml", "Esc\x1b"}};
    const std::vector<std::string> lines = merge_command_lines("q.exe", outfits);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(
        lines[4],
        "  \"q.exe\" \"C:\\Mods\\a b.osp\" \"Line\\x0afeed\" \"C:\\Mods\\c.xml\" \"Esc\\x1b\" "
        "source_file output_file data_folder output_path output_name display_name");
    EXPECT_EQ(merge_command_lines("q.exe", {}), std::vector<std::string>{});
}

TEST(SameNameWarningTest, CountsTheSetsOfTheNameInTheFile) {
    // Of the four sets that look like "Twin", two count: "twin" differs in case, and one is inside
    // a group. A name held once gives an empty string, meaning no warning.
    auto document = parse_project(
        "<SliderSetInfo version=\"1\"><SliderSet name=\"Twin\"/><SliderSet name=\"twin\"/>"
        "<Group><SliderSet name=\"Twin\"/></Group><SliderSet name=\"Twin\"/>"
        "<SliderSet name=\"One\"/></SliderSetInfo>");
    const tinyxml2::XMLElement& root = *document->RootElement();
    EXPECT_EQ(same_name_warning(root, "Twin", "a b.osp", Outfit::second),
              "warning: osp_2 (a b.osp) holds 2 outfits named \"Twin\"; quorvel merged the "
              "first, BodySlide shows the last");
    EXPECT_EQ(same_name_warning(root, "One", "a b.osp", Outfit::first), "");
}

TEST(DataWarningLinesTest, OneLineForEachOutfitAndFolderAndEachClash) {
    using State = DataFileCopy::State;
    DataFileCheck check;
    check.target_folder = "Out/ShapeData/M";
    // The copies are mixed on purpose: a and e share outfit and source folder and must end up in
    // one line although others stand between them. The same holds for c and d, while g has a line
    // of its own. b already has the same bytes at its target and gives none. The lines follow the
    // first file of each group: a, c, g.
    check.copies = {{Outfit::first, "In/ShapeData/A/a.osd", "In/ShapeData/A",
                     "Out/ShapeData/M/a.osd", State::missing},
                    {Outfit::first, "In/ShapeData/B/b.osd", "In/ShapeData/B",
                     "Out/ShapeData/M/b.osd", State::same_bytes},
                    {Outfit::second, "In/ShapeData/A/c.osd", "In/ShapeData/A",
                     "Out/ShapeData/M/c.osd", State::other_bytes},
                    {Outfit::second, "In/ShapeData/A/d.osd", "In/ShapeData/A",
                     "Out/ShapeData/M/d.osd", State::missing},
                    {Outfit::first, "In/ShapeData/A/e.osd", "In/ShapeData/A",
                     "Out/ShapeData/M/e.osd", State::missing},
                    {Outfit::second, "In/ShapeData/B/g\n.osd", "In/ShapeData/B",
                     "Out/ShapeData/M/g\n.osd", State::other_bytes}};
    check.clashes = {{Outfit::first, "In/ShapeData/A/f.osd", Outfit::second, "In/ShapeData/C/f.osd",
                      "Out/ShapeData/M/f.osd"}};
    DataFilesReport report;
    report.target_folder = check.target_folder;
    // The grouping is done by files_not_in_place, so this test covers it together with the
    // wording.
    report.not_in_place = files_not_in_place(check);
    report.clashes = check.clashes;
    // The ending depends on what stands at the target: with nothing in the way the line advises
    // copying, and with other bytes there it names the files that won't be replaced. A single file
    // changes the wording to "it is" and "its name". The clash comes last.
    EXPECT_EQ(data_warning_lines(report),
              (std::vector<std::string>{
                  "warning: BodySlide will look for 2 data files of outfit 1 in "
                  "Out/ShapeData/M/, and they are in In/ShapeData/A/: \"a.osd\", \"e.osd\"; copy "
                  "them there, or merge with --copy-data",
                  "warning: BodySlide will look for 2 data files of outfit 2 in "
                  "Out/ShapeData/M/, and they are in In/ShapeData/A/: \"c.osd\", \"d.osd\"; files "
                  "with other bytes stand there under 1 of their names (\"c.osd\"), which "
                  "--copy-data never replaces",
                  "warning: BodySlide will look for 1 data file of outfit 2 in Out/ShapeData/M/, "
                  "and it is in In/ShapeData/B/: \"g\\x0a.osd\"; a file with other bytes stands "
                  "there under its name, which --copy-data never replaces",
                  "warning: outfit 1's In/ShapeData/A/f.osd and outfit 2's In/ShapeData/C/f.osd "
                  "are different files that the merge needs as Out/ShapeData/M/f.osd; one "
                  "project must rename its file before the merge"}));
}

// Past five files, how many more: the line stays one line.
TEST(DataWarningLinesTest, NamesUpToFiveFilesThenHowManyMore) {
    DataFilesReport report;
    report.target_folder = "Out/ShapeData/M";
    // Seven names, five of them shown, leave "and 2 more". The last list is empty, so the line
    // ends with the plain advice to copy.
    report.not_in_place = {
        FilesNotInPlace{Outfit::first,
                        "In/ShapeData/A",
                        {"1.osd", "2.osd", "3.osd", "4.osd", "5.osd", "6.osd", "7.osd"},
                        {}}};
    EXPECT_EQ(data_warning_lines(report),
              std::vector<std::string>{
                  "warning: BodySlide will look for 7 data files of outfit 1 in Out/ShapeData/M/, "
                  "and they are in In/ShapeData/A/: \"1.osd\", \"2.osd\", \"3.osd\", \"4.osd\", "
                  "\"5.osd\" and 2 more; copy them there, or merge with --copy-data"});
}

}  // namespace
