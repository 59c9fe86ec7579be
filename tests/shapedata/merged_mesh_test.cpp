#include "shapedata/merged_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "mesh/nif_file.h"
#include "mesh/real_meshes.h"
#include "project/project_document.h"
#include "shapedata/sha256.h"
#include "support/nif_edit.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

std::string project_of(const std::string& name, const std::string& folder,
                       const std::string& mesh) {
    return "<SliderSetInfo version=\"1\"><SliderSet name=\"" + name + "\"><DataFolder>" + folder +
           "</DataFolder><SourceFile>" + mesh + "</SourceFile></SliderSet></SliderSetInfo>";
}

// `path` with slashes of one kind, as the paths the stage finds are
// written whatever the system.
std::string with_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// The bytes that the stage hands on for a file, as the placement writes them.
std::string content_of(const FileToPlace& file) {
    std::string bytes = file.bytes;
    for (const std::string_view piece : file.pieces) {
        bytes += piece;
    }
    return bytes;
}

std::string sha256_of(const std::string& bytes) {
    Sha256 hash;
    hash.add(bytes.data(), bytes.size());
    return hash.hex_digest();
}

// A BodySlide layout whose two projects' meshes are real ones, and the
// merge of their outfits into BS/SliderSets/Out.osp.
class MergedMeshTest : public test_support::ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        for (const char* name : {"TestNifFile_Skinned_SE.nif", "TestNifFile_Skinned_FO4.nif"}) {
            const std::string why_not = real_meshes::missing(name);
            if (!why_not.empty()) {
                GTEST_SKIP() << why_not;
            }
        }
        fs::create_directories(folder / "BS/SliderSets");
        write_file(folder / "BS/SliderSets/One.osp", project_of("One", "One", "one.nif"));
        write_file(folder / "BS/SliderSets/Two.osp", project_of("Two", "Two", "two.nif"));
        put_mesh("BS/ShapeData/One/one.nif", "TestNifFile_Skinned_SE.nif");
        // Outfit 2's mesh: the same with one shape of a name of its own.
        real_meshes::Mesh second;
        ASSERT_TRUE(real_meshes::load("TestNifFile_Skinned_SE.nif", second).empty());
        nif_edit::rename(second.file, "cylinder_2", "cylinder_3");
        fs::create_directories(folder / "BS/ShapeData/Two");
        write_file(folder / "BS/ShapeData/Two/two.nif", nif_bytes(second.file));
        fs::create_directories(folder / "BS/ShapeData/Merged");
    }

    void put_mesh(const std::string& path, const char* real) {
        fs::create_directories((folder / path).parent_path());
        write_file(folder / path, read_file(real_meshes::path_of(real)));
    }

    // Runs the data check and the mesh's stage for the output `source_file`
    // in `data_folder`.
    bool prepare(const char* data_folder, const char* source_file) {
        paths[0] = path_of("BS/SliderSets/One.osp");
        paths[1] = path_of("BS/SliderSets/Two.osp");
        paths[2] = path_of("BS/SliderSets/Out.osp");
        settings = RunSettings{paths[0].c_str(), "One",       paths[1].c_str(), "Two", source_file,
                               paths[2].c_str(), data_folder, "meshes",         "out", "Merged"};
        Failure failure;
        outfits = std::make_unique<SourceOutfits>();
        EXPECT_TRUE(load_source_outfits(*outfits, settings, failure));
        merged = std::make_unique<MergedOutfit>(merge_outfits(*outfits->set_1, *outfits->set_2));
        writes = LayoutWrites{};
        DataFilesReport data;
        EXPECT_TRUE(check_data_files_of(*merged, settings, true, true, writes, data));
        report = std::make_unique<MeshReport>();
        return prepare_merged_mesh(*merged, settings, writes, *report);
    }

    std::string paths[3];
    RunSettings settings{};
    std::unique_ptr<SourceOutfits> outfits;
    std::unique_ptr<MergedOutfit> merged;
    LayoutWrites writes;
    std::unique_ptr<MeshReport> report;
};

TEST_F(MergedMeshTest, MergesTheTwoOutfitsMeshesIntoTheMergedFolder) {
    ASSERT_TRUE(prepare("Merged", "merged.nif"));
    ASSERT_EQ(writes.files.size(), 1U);
    const FileToPlace& file = writes.files[0];
    EXPECT_EQ(with_slashes(file.path), with_slashes(path_of("BS/ShapeData/Merged/merged.nif")));
    EXPECT_EQ(with_slashes(file.mode_of), with_slashes(path_of("BS/ShapeData/One/one.nif")));
    EXPECT_FALSE(file.replaces);
    NifFile written;
    MeshFailure failure;
    const std::string bytes = content_of(file);
    ASSERT_TRUE(read_nif(bytes, written, failure));
    EXPECT_EQ(report->shapes_of[0], 2U);
    EXPECT_EQ(report->shapes_of[1], 1U);
}

// The same bytes there are left; quorvel's own earlier mesh for this merge
// is replaced; any other file is never replaced.
TEST_F(MergedMeshTest, TellsTheFileAtItsPlaceApart) {
    ASSERT_TRUE(prepare("Merged", "merged.nif"));
    const std::string bytes = content_of(writes.files[0]);
    const std::string in_layout = "ShapeData/Merged/merged.nif";
    const MergeOfRecord merge{"SliderSets/Out.osp", "Merged"};
    const std::string head =
        "quorvel record: files quorvel wrote for merges (SHA-256, file, project, outfit)\n";

    write_file(folder / "BS/ShapeData/Merged/merged.nif", bytes);
    write_file(folder / "BS/ShapeData/Merged/quorvel-record.txt",
               head + sha256_of(bytes) + "\t" + in_layout + "\tSliderSets/Out.osp\tMerged\n");
    ASSERT_TRUE(prepare("Merged", "merged.nif"));
    EXPECT_TRUE(writes.files.empty());
    EXPECT_EQ(writes.kept, std::vector<std::string>{in_layout});

    write_file(folder / "BS/ShapeData/Merged/merged.nif", "an earlier mesh");
    write_file(
        folder / "BS/ShapeData/Merged/quorvel-record.txt",
        head + sha256_of("an earlier mesh") + "\t" + in_layout + "\tSliderSets/Out.osp\tMerged\n");
    ASSERT_TRUE(prepare("Merged", "merged.nif"));
    ASSERT_EQ(writes.files.size(), 1U);
    EXPECT_TRUE(writes.files[0].replaces);

    fs::remove(folder / "BS/ShapeData/Merged/quorvel-record.txt");
    EXPECT_FALSE(prepare("Merged", "merged.nif"));
    EXPECT_EQ(report->refusal, MeshReport::Refusal::taken);
    EXPECT_TRUE(writes.files.empty());
    EXPECT_EQ(read_file(folder / "BS/ShapeData/Merged/merged.nif"), "an earlier mesh");
}

TEST_F(MergedMeshTest, NeverWritesOverAnOutfitsOwnMesh) {
    EXPECT_FALSE(prepare("two", "TWO.nif"));
    EXPECT_EQ(report->refusal, MeshReport::Refusal::own_mesh);
    EXPECT_EQ(report->outfit, Outfit::second);
}

TEST_F(MergedMeshTest, RefusesAMeshNotThereOrOfAnotherGame) {
    fs::remove(folder / "BS/ShapeData/Two/two.nif");
    EXPECT_FALSE(prepare("Merged", "merged.nif"));
    EXPECT_EQ(report->refusal, MeshReport::Refusal::not_found);
    EXPECT_EQ(report->outfit, Outfit::second);

    put_mesh("BS/ShapeData/Two/two.nif", "TestNifFile_Skinned_FO4.nif");
    EXPECT_FALSE(prepare("Merged", "merged.nif"));
    EXPECT_EQ(report->refusal, MeshReport::Refusal::unmergeable);
    EXPECT_EQ(report->failure.kind, MeshFailure::Kind::different_games);
    EXPECT_EQ(report->outfit, Outfit::second);
    EXPECT_TRUE(writes.files.empty());
}

}  // namespace
