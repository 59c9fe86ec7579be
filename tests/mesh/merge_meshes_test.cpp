// Merges of meshes made from the real files: each copied shape checked
// against its source with this reader, and the whole merge with nifly
// (nifcheck) where it is beside the repository; the warnings, and the
// refusals of what cannot be merged exactly.
#include "mesh/merge_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "mesh/block_layout.h"
#include "mesh/nif_bytes.h"
#include "mesh/nif_file.h"
#include "mesh/nifly_check.h"
#include "mesh/real_meshes.h"
#include "mesh/transform.h"
#include "support/nif_edit.h"
#include "support/test_support.h"

namespace {

using nif_edit::block_named;
using nif_edit::layout_of;
using real_meshes::load;
using real_meshes::Mesh;
using real_meshes::reread;
using Kind = MeshFailure::Kind;
using WarningKind = MeshWarning::Kind;

std::string_view string_at(const NifFile& file, std::string_view bytes, std::uint32_t at) {
    const std::uint32_t index = u32_at(bytes, at);
    return index == no_string ? std::string_view("(none)") : file.header.strings[index];
}

std::string_view name_of(const NifFile& file, std::uint32_t block) {
    const BlockLayout layout = layout_of(file, block);
    return layout.name == no_field ? "" : string_at(file, file.blocks[block].bytes(), layout.name);
}

// Checks that the block `copy` of `merged` is `source` of `from`: the same
// type and bytes but for its references, string indices and skin
// pointers; the same strings; its skeleton root the merge's root, its
// bones nodes of the source bones' names.
// @return the pairs of blocks that the two own, in turn.
std::vector<std::pair<std::uint32_t, std::uint32_t>> expect_block_copy(const NifFile& merged,
                                                                       std::uint32_t copy,
                                                                       const NifFile& from,
                                                                       std::uint32_t source) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> owned_pairs;
    EXPECT_EQ(merged.type_of(copy), from.type_of(source));
    const std::string_view copy_bytes = merged.blocks[copy].bytes();
    const std::string_view source_bytes = from.blocks[source].bytes();
    if (copy_bytes.size() != source_bytes.size()) {
        ADD_FAILURE() << from.type_of(source) << " of " << copy_bytes.size() << " bytes";
        return owned_pairs;
    }
    const BlockLayout layout = layout_of(from, source);
    std::vector<bool> remapped(source_bytes.size(), false);
    for (const std::vector<std::uint32_t>* fields :
         {&layout.owned_references, &layout.pointers, &layout.strings}) {
        for (std::uint32_t at : *fields) {
            std::fill(remapped.begin() + at, remapped.begin() + at + 4, true);
        }
    }
    for (std::size_t i = 0; i < source_bytes.size(); ++i) {
        EXPECT_TRUE(remapped[i] || copy_bytes[i] == source_bytes[i])
            << from.type_of(source) << " byte " << i;
    }
    for (std::uint32_t at : layout.strings) {
        EXPECT_EQ(string_at(merged, copy_bytes, at), string_at(from, source_bytes, at));
    }
    for (std::uint32_t at : layout.pointers) {
        const std::uint32_t pointed = u32_at(copy_bytes, at);
        if (at == layout.skeleton_root) {
            EXPECT_EQ(pointed, static_cast<std::uint32_t>(merged.roots[0]));
        } else if (pointed < merged.blocks.size()) {
            EXPECT_EQ(name_of(merged, pointed), name_of(from, u32_at(source_bytes, at)));
        } else {
            ADD_FAILURE() << "bone " << pointed << " out of range";
        }
    }
    for (std::uint32_t at : layout.owned_references) {
        const std::uint32_t owned = u32_at(copy_bytes, at);
        const std::uint32_t source_owned = u32_at(source_bytes, at);
        EXPECT_EQ(owned == no_block, source_owned == no_block);
        if (owned != no_block && source_owned != no_block && owned < merged.blocks.size()) {
            owned_pairs.emplace_back(owned, source_owned);
        }
    }
    return owned_pairs;
}

// Checks that `copy` of `merged` is a copy of `source` of `from`, and owns
// copies of what `source` owns (expect_block_copy), each block once:
// `compared` gathers the copies compared.
void expect_copy_of(const NifFile& merged, std::uint32_t copy, const NifFile& from,
                    std::uint32_t source, std::set<std::uint32_t>& compared) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> to_compare{{copy, source}};
    while (!to_compare.empty()) {
        const auto [next_copy, next_source] = to_compare.back();
        to_compare.pop_back();
        if (compared.insert(next_copy).second) {
            for (const auto& owned : expect_block_copy(merged, next_copy, from, next_source)) {
                to_compare.push_back(owned);
            }
        }
    }
}

// The blocks of the merge that list `block` as a child.
std::vector<std::uint32_t> parents_of(const NifFile& file, std::uint32_t block) {
    std::vector<std::uint32_t> parents;
    for (std::uint32_t node = 0; node < file.blocks.size(); ++node) {
        const BlockLayout layout = layout_of(file, node);
        for (std::uint32_t i = 0; i < layout.children.count; ++i) {
            if (u32_at(file.blocks[node].bytes(), layout.children.at + 4 + 4 * i) == block) {
                parents.push_back(node);
            }
        }
    }
    return parents;
}

// Checks that the merge holds mesh 1's blocks and tables at their places,
// unchanged but for the blocks `lengthened`.
void expect_first_kept(const NifFile& merged, const NifFile& first,
                       const std::set<std::uint32_t>& lengthened) {
    ASSERT_GE(merged.blocks.size(), first.blocks.size());
    for (std::uint32_t block = 0; block < first.blocks.size(); ++block) {
        EXPECT_EQ(merged.type_of(block), first.type_of(block));
        if (lengthened.count(block) == 0) {
            EXPECT_EQ(merged.blocks[block].bytes(), first.blocks[block].bytes()) << block;
        } else {
            EXPECT_NE(merged.blocks[block].bytes(), first.blocks[block].bytes()) << block;
        }
    }
    ASSERT_GE(merged.header.strings.size(), first.header.strings.size());
    EXPECT_TRUE(std::equal(first.header.strings.begin(), first.header.strings.end(),
                           merged.header.strings.begin()));
    EXPECT_TRUE(std::equal(first.header.block_types.begin(), first.header.block_types.end(),
                           merged.header.block_types.begin()));
    EXPECT_EQ(merged.roots, first.roots);
}

// Merges `second` into `first`, expecting it to succeed.
MergedMesh merge(const Mesh& first, const Mesh& second) {
    MergedMesh merged;
    MeshFailure failure;
    EXPECT_TRUE(merge_meshes(first.file, second.file, merged, failure))
        << static_cast<int>(failure.kind) << " at " << failure.block << " " << failure.block_type
        << " " << failure.name;
    return merged;
}

class MergeTest : public test_support::ScratchFolderTest {
public:
    // Checks the merge with nifly, where nifcheck is there.
    void expect_nifly_accepts(const MergedMesh& merged, const Mesh& first,
                              const Mesh& second) const {
        nifly_check::expect_accepts(folder, nif_bytes(merged.file), first.bytes, second.bytes);
    }
};

// A pair made from one real file: mesh 2 is the file after `edit`, which
// renames the shapes it leaves to be copied; `added_nodes` are the bones
// that mesh 1 lacks then, and the pair is made of files with skins alone
// where it names any.
struct Pair {
    const char* name;
    std::function<void(NifFile&)> edit;
    std::vector<const char*> added_nodes;
};

// What a failure or a skip prints of the case.
void PrintTo(const Pair& value, std::ostream* out) { *out << value.name; }

std::vector<std::uint32_t> shapes_in(const NifFile& file) {
    std::vector<std::uint32_t> shapes;
    for (std::uint32_t block = 0; block < file.blocks.size(); ++block) {
        if (layout_of(file, block).kind == BlockKind::shape) {
            shapes.push_back(block);
        }
    }
    return shapes;
}

bool has_skins(const NifFile& file) {
    for (std::uint32_t block = 0; block < file.blocks.size(); ++block) {
        if (layout_of(file, block).kind == BlockKind::skin_instance) {
            return true;
        }
    }
    return false;
}

// The suffix of the shapes renamed for outfit 2.
constexpr std::string_view renamed = " of outfit 2";

void rename_shape(NifFile& file, std::uint32_t shape) {
    const std::string name(name_of(file, shape));
    nif_edit::rename(file, name, name + std::string(renamed));
}

void rename_every_shape(NifFile& file) {
    for (std::uint32_t shape : shapes_in(file)) {
        rename_shape(file, shape);
    }
}

class PairTest : public MergeTest,
                 public ::testing::WithParamInterface<std::tuple<std::string, Pair>> {};

// Checks the merge of `second` into `first`, where the shapes of `second`
// to copy are those renamed: the counts, that mesh 1 is kept but for its
// root, each copy against its source under the root, the nodes
// `added_nodes` added under the root with their global transforms in mesh
// 2, no other block added, and nifly's check.
void expect_renamed_shapes_copied(const MergeTest& test, const Mesh& first, const Mesh& second,
                                  const std::vector<const char*>& added_nodes) {
    const MergedMesh merged = merge(first, second);
    std::size_t copied = 0;
    for (std::uint32_t shape : shapes_in(second.file)) {
        copied += name_of(second.file, shape).find(renamed) != std::string_view::npos ? 1 : 0;
    }
    EXPECT_EQ(merged.shapes_of_first, shapes_in(first.file).size());
    EXPECT_EQ(merged.shapes_of_second, copied);
    EXPECT_TRUE(merged.warnings.empty());
    if (copied == 0) {
        EXPECT_EQ(nif_bytes(merged.file), first.bytes);
        return;
    }
    const auto root = static_cast<std::uint32_t>(first.file.roots[0]);
    expect_first_kept(merged.file, first.file, {root});
    std::set<std::uint32_t> compared;
    for (std::uint32_t shape : shapes_in(second.file)) {
        const std::string name(name_of(second.file, shape));
        if (name.find(renamed) == std::string::npos) {
            continue;
        }
        const std::uint32_t copy = block_named(merged.file, name);
        EXPECT_GE(copy, first.file.blocks.size());
        expect_copy_of(merged.file, copy, second.file, shape, compared);
        EXPECT_EQ(parents_of(merged.file, copy), std::vector<std::uint32_t>{root});
    }
    for (const char* node : added_nodes) {
        const std::uint32_t added = block_named(merged.file, node);
        EXPECT_GE(added, first.file.blocks.size());
        EXPECT_EQ(parents_of(merged.file, added), std::vector<std::uint32_t>{root});
        const std::uint32_t source = block_named(second.file, node);
        EXPECT_TRUE(nearly_equal(transform_at(merged.file.blocks[added].bytes(),
                                              layout_of(merged.file, added).transform),
                                 transform_at(second.file.blocks[source].bytes(),
                                              layout_of(second.file, source).transform)));
    }
    EXPECT_EQ(merged.file.blocks.size(),
              first.file.blocks.size() + compared.size() + added_nodes.size());
    test.expect_nifly_accepts(merged, first, second);
}

TEST_P(PairTest, CopiesTheShapesMeshOneLacksAsTheyWere) {
    const std::string& file = std::get<0>(GetParam());
    const Pair& pair = std::get<1>(GetParam());
    Mesh first;
    Mesh second;
    const std::string why_not = load(file, first);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    ASSERT_TRUE(pair.added_nodes.empty() || has_skins(first.file))
        << file << " has no skins whose bones to rename";
    NifFile edited = first.file;
    pair.edit(edited);
    reread(edited, second);
    expect_renamed_shapes_copied(*this, first, second, pair.added_nodes);
}

const std::vector<std::string> skinned_files{
    "TestNifFile_Optimize_LE_to_SE.nif", "TestNifFile_Skinned_SE.nif",
    "TestNifFile_Skinned_Dynamic_SE.nif", "TestNifFile_Skinned_FO4.nif"};
const std::vector<std::string> static_files{
    "TestNifFile_Static_SE.nif", "TestNifFile_Static_FO4.nif", "TestNifFile_Static_FO4_139.nif"};

std::string pair_test_name(const ::testing::TestParamInfo<std::tuple<std::string, Pair>>& info) {
    const std::string& file = std::get<0>(info.param);
    return file.substr(12, file.size() - 16) + "_" + std::get<1>(info.param).name;
}

const Pair pairs_of_any_file[] = {
    Pair{"Itself", [](NifFile&) {}, {}}, Pair{"ShapesRenamed", rename_every_shape, {}},
    Pair{"OneNameInBoth", [](NifFile& file) { rename_shape(file, shapes_in(file).back()); }, {}}};

INSTANTIATE_TEST_SUITE_P(RealMeshes, PairTest,
                         ::testing::Combine(::testing::ValuesIn(skinned_files),
                                            ::testing::ValuesIn(pairs_of_any_file)),
                         pair_test_name);
INSTANTIATE_TEST_SUITE_P(RealStaticMeshes, PairTest,
                         ::testing::Combine(::testing::ValuesIn(static_files),
                                            ::testing::ValuesIn(pairs_of_any_file)),
                         pair_test_name);
// Bones only where a skin names them.
INSTANTIATE_TEST_SUITE_P(RealSkinnedMeshes, PairTest,
                         ::testing::Combine(::testing::ValuesIn(skinned_files),
                                            ::testing::Values(Pair{"BonesRenamed",
                                                                   [](NifFile& file) {
                                                                       rename_every_shape(file);
                                                                       nif_edit::rename(
                                                                           file, "BoneA", "BoneC");
                                                                       nif_edit::rename(
                                                                           file, "BoneB", "BoneD");
                                                                   },
                                                                   {"BoneC", "BoneD"}})),
                         pair_test_name);

// Two files of one game, the shapes of the second renamed: their string
// tables and block types differ, so that each string index and type of a
// copy is another number than in its source.
struct FilePair {
    const char* first;
    const char* second;
    std::vector<const char*> added_nodes;
};

// What a failure or a skip prints of the case.
void PrintTo(const FilePair& value, std::ostream* out) { *out << value.second; }

class FilePairTest : public MergeTest, public ::testing::WithParamInterface<FilePair> {};

TEST_P(FilePairTest, CopiesTheShapesOfTheSecondAsTheyWere) {
    Mesh first;
    Mesh read;
    Mesh second;
    const std::string why_not = load(GetParam().first, first) + load(GetParam().second, read);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    NifFile edited = read.file;
    rename_every_shape(edited);
    reread(edited, second);
    expect_renamed_shapes_copied(*this, first, second, GetParam().added_nodes);
}

INSTANTIATE_TEST_SUITE_P(
    RealMeshes, FilePairTest,
    ::testing::Values(
        FilePair{"TestNifFile_Static_SE.nif", "TestNifFile_Skinned_SE.nif", {"BoneA", "BoneB"}},
        FilePair{"TestNifFile_Skinned_SE.nif", "TestNifFile_Static_SE.nif", {}},
        FilePair{"TestNifFile_Skinned_SE.nif", "TestNifFile_Skinned_Dynamic_SE.nif", {}},
        FilePair{
            "TestNifFile_Optimize_LE_to_SE.nif", "TestNifFile_Optimize_Dynamic_LE_to_SE.nif", {}},
        FilePair{"TestNifFile_Static_FO4.nif", "TestNifFile_Skinned_FO4.nif", {}}),
    [](const ::testing::TestParamInfo<FilePair>& info) {
        const std::string first = info.param.first;
        const std::string second = info.param.second;
        return first.substr(12, first.size() - 16) + "_" + second.substr(12, second.size() - 16);
    });

// Loads the real file `file` as mesh 1, and as mesh 2 after `edit`.
// @return why it cannot, or empty.
std::string load_pair(const std::string& file, const std::function<void(NifFile&)>& edit,
                      Mesh& first, Mesh& second) {
    std::string why_not = load(file, first);
    if (why_not.empty()) {
        NifFile edited = first.file;
        edit(edited);
        reread(edited, second);
    }
    return why_not;
}

// Appends to the root a NiStringExtraData of `name` and `value`.
void add_string_extra_data(NifFile& file, const std::string& name, const std::string& value) {
    std::string bytes;
    append_little_endian(bytes, nif_edit::string_index(file, name), 4);
    append_little_endian(bytes, nif_edit::string_index(file, value), 4);
    nif_edit::add_root_extra_data(file, "NiStringExtraData", bytes);
}

void add_cloth(NifFile& file, const std::string& blob) {
    std::string bytes;
    append_little_endian(bytes, blob.size(), 4);
    nif_edit::add_root_extra_data(file, "BSClothExtraData", bytes + blob);
}

const std::string physics = "HDT Skinned Mesh Physics Object";

// A warning as a test expects it.
struct ExpectedWarning {
    WarningKind kind;
    std::string name;
    std::string block_type;
    MeshWarning::What what;
};

bool operator==(const ExpectedWarning& expected, const MeshWarning& warning) {
    return expected.kind == warning.kind && expected.name == warning.name &&
           expected.block_type == warning.block_type && expected.what == warning.what;
}

std::string described(const MeshWarning& warning) {
    return std::to_string(static_cast<int>(warning.kind)) + " '" + warning.name + "' " +
           warning.block_type + " " + std::to_string(static_cast<int>(warning.what));
}

// A pair of one real file whose merge warns: mesh 1 after `edit_first`,
// mesh 2 after `edit_second`.
struct WarningCase {
    const char* name;
    const char* file;
    std::function<void(NifFile&)> edit_first;
    std::function<void(NifFile&)> edit_second;
    std::vector<ExpectedWarning> warnings;
    std::size_t copied;
};

// What a failure or a skip prints of the case.
void PrintTo(const WarningCase& value, std::ostream* out) { *out << value.name; }

class WarningTest : public MergeTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(WarningTest, MergesWithTheWarnings) {
    const WarningCase& warning_case = GetParam();
    Mesh read;
    const std::string why_not = load(warning_case.file, read);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    Mesh first;
    Mesh second;
    NifFile edited = read.file;
    warning_case.edit_first(edited);
    reread(edited, first);
    edited = read.file;
    warning_case.edit_second(edited);
    reread(edited, second);
    const MergedMesh merged = merge(first, second);
    ASSERT_EQ(merged.warnings.size(), warning_case.warnings.size())
        << (merged.warnings.empty() ? "" : described(merged.warnings[0]));
    for (std::size_t i = 0; i < merged.warnings.size(); ++i) {
        EXPECT_TRUE(warning_case.warnings[i] == merged.warnings[i])
            << described(merged.warnings[i]);
    }
    EXPECT_EQ(merged.shapes_of_second, warning_case.copied);
    const auto root = static_cast<std::uint32_t>(first.file.roots[0]);
    expect_first_kept(
        merged.file, first.file,
        warning_case.copied > 0 ? std::set<std::uint32_t>{root} : std::set<std::uint32_t>{});
}

void keep(NifFile& /*file*/) {}

void rename_cylinder_2(NifFile& file) { nif_edit::rename(file, "cylinder_2", "cylinder_3"); }

INSTANTIATE_TEST_SUITE_P(
    Warnings, WarningTest,
    ::testing::Values(
        WarningCase{"ShapeOfOneNameDiffersInSkinPartitions",
                    "TestNifFile_Skinned_SE.nif",
                    keep,
                    [](NifFile& file) {
                        nif_edit::mirror_first_vertex(file, "cylinder_1");
                        rename_cylinder_2(file);
                    },
                    {{WarningKind::shape_differs, "cylinder_1", "", MeshWarning::What::positions}},
                    1},
        WarningCase{"ShapeOfOneNameDiffersInHalfFloats",
                    "TestNifFile_Skinned_FO4.nif",
                    keep,
                    [](NifFile& file) { nif_edit::mirror_first_vertex(file, "cylinder_1"); },
                    {{WarningKind::shape_differs, "cylinder_1", "", MeshWarning::What::positions}},
                    0},
        WarningCase{"ShapeOfOneNameDiffersInGeometryData",
                    "TestNifFile_Optimize_LE_to_SE.nif",
                    keep,
                    [](NifFile& file) { nif_edit::mirror_first_vertex(file, "cylinder_2"); },
                    {{WarningKind::shape_differs, "cylinder_2", "", MeshWarning::What::positions}},
                    0},
        WarningCase{"BoneOfBothMoved",
                    "TestNifFile_Skinned_SE.nif",
                    keep,
                    [](NifFile& file) {
                        rename_every_shape(file);
                        nif_edit::move_along_x(file, "BoneA", 5);
                    },
                    {{WarningKind::bone_differs, "BoneA", "", MeshWarning::What::none}},
                    2},
        WarningCase{"RootExtraDataOfOneNameWithAnotherValue",
                    "TestNifFile_Static_FO4_139.nif",
                    keep,
                    [](NifFile& file) {
                        rename_every_shape(file);
                        nif_edit::put_u32(file, block_named(file, "sgoKeep"), 4,
                                          nif_edit::string_index(file, "another value"));
                    },
                    {{WarningKind::extra_data_left_out, "sgoKeep", "NiStringExtraData",
                      MeshWarning::What::none}},
                    1},
        WarningCase{"PhysicsFileOfEachMesh",
                    "TestNifFile_Skinned_SE.nif",
                    [](NifFile& file) { add_string_extra_data(file, physics, "outfit1.xml"); },
                    [](NifFile& file) {
                        rename_every_shape(file);
                        add_string_extra_data(file, "hdt skinned mesh physics object",
                                              "outfit2.xml");
                    },
                    {{WarningKind::extra_data_left_out, "hdt skinned mesh physics object",
                      "NiStringExtraData", MeshWarning::What::none}},
                    2},
        WarningCase{"SamePhysicsFileInBoth",
                    "TestNifFile_Skinned_SE.nif",
                    [](NifFile& file) { add_string_extra_data(file, physics, "outfit.xml"); },
                    [](NifFile& file) { add_string_extra_data(file, physics, "outfit.xml"); },
                    {},
                    0},
        WarningCase{
            "ClothDataOfMeshTwo",
            "TestNifFile_Skinned_FO4.nif",
            keep,
            [](NifFile& file) {
                rename_every_shape(file);
                add_cloth(file, "cloth of outfit 2");
            },
            {{WarningKind::cloth_data_left_out, "", "BSClothExtraData", MeshWarning::What::none}},
            2},
        WarningCase{"UnknownExtraDataOfMeshTwo",
                    "TestNifFile_Skinned_FO4.nif",
                    keep,
                    [](NifFile& file) {
                        rename_every_shape(file);
                        nif_edit::add_root_extra_data(file, "NiTextKeyExtraData",
                                                      std::string(12, '\x01'));
                    },
                    {{WarningKind::unknown_extra_data_left_out, "", "NiTextKeyExtraData",
                      MeshWarning::What::none}},
                    2},
        WarningCase{"TwoShapesOfOneNameInMeshTwo",
                    "TestNifFile_Skinned_SE.nif",
                    keep,
                    [](NifFile& file) {
                        rename_every_shape(file);
                        nif_edit::rename(file, "cylinder_2 of outfit 2", "cylinder_1 of outfit 2");
                    },
                    {{WarningKind::shape_twice_in_second, "cylinder_1 of outfit 2", "",
                      MeshWarning::What::positions}},
                    1},
        WarningCase{"SameClothDataInBoth",
                    "TestNifFile_Skinned_FO4.nif",
                    [](NifFile& file) { add_cloth(file, "the cloth"); },
                    [](NifFile& file) { add_cloth(file, "the cloth"); },
                    {},
                    0},
        WarningCase{
            "RootMoved",
            "TestNifFile_Static_SE.nif",
            keep,
            [](NifFile& file) {
                rename_every_shape(file);
                nif_edit::move_along_x(file, "Scene Root", 1);
            },
            {{WarningKind::root_transform_differs, "Scene Root", "", MeshWarning::What::none}},
            2}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

TEST_F(MergeTest, RootExtraDataThatMeshOneLacksGoesToItsRoot) {
    Mesh first;
    Mesh second;
    const std::string why_not = load_pair(
        "TestNifFile_Skinned_SE.nif",
        [](NifFile& file) { add_string_extra_data(file, physics, "outfit2.xml"); }, first, second);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const MergedMesh merged = merge(first, second);
    EXPECT_TRUE(merged.warnings.empty());
    expect_first_kept(merged.file, first.file, {0});
    const BlockLayout root = layout_of(merged.file, 0);
    ASSERT_EQ(root.extra_data.count, 1U);
    const std::uint32_t copy = u32_at(merged.file.blocks[0].bytes(), root.extra_data.at + 4);
    EXPECT_EQ(copy, first.file.blocks.size());
    std::set<std::uint32_t> compared;
    expect_copy_of(merged.file, copy, second.file, block_named(second.file, physics), compared);
}

TEST_F(MergeTest, ABlockThatTwoShapesOwnIsCopiedOnce) {
    Mesh first;
    Mesh second;
    // cylinder_2 (block 9) takes cylinder_1's shader (block 7), at 92.
    const std::string why_not = load_pair(
        "TestNifFile_Skinned_SE.nif",
        [](NifFile& file) {
            nif_edit::put_u32(file, 9, 92, 7);
            rename_every_shape(file);
        },
        first, second);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const MergedMesh merged = merge(first, second);
    // Two shapes, skins, skin data and partitions, one shader and texture set.
    EXPECT_EQ(merged.file.blocks.size(), first.file.blocks.size() + 10);
    const std::uint32_t copy_1 = block_named(merged.file, "cylinder_1 of outfit 2");
    const std::uint32_t copy_2 = block_named(merged.file, "cylinder_2 of outfit 2");
    EXPECT_EQ(u32_at(merged.file.blocks[copy_1].bytes(), 92),
              u32_at(merged.file.blocks[copy_2].bytes(), 92));
    expect_nifly_accepts(merged, first, second);
}

TEST_F(MergeTest, ASkinsSkeletonRootBecomesMeshOnesRoot) {
    Mesh first;
    Mesh second;
    // cylinder_1's skin instance (block 4) has its skeleton root at 8; its
    // copy's is mesh 1's root, whatever mesh 2's skin named.
    const std::string why_not = load_pair(
        "TestNifFile_Skinned_SE.nif",
        [](NifFile& file) {
            nif_edit::put_u32(file, 4, 8, 1);
            rename_every_shape(file);
        },
        first, second);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const MergedMesh merged = merge(first, second);
    const std::uint32_t copy = block_named(merged.file, "cylinder_1 of outfit 2");
    const std::uint32_t skin = u32_at(merged.file.blocks[copy].bytes(), 88);
    ASSERT_LT(skin, merged.file.blocks.size());
    EXPECT_EQ(u32_at(merged.file.blocks[skin].bytes(), 8), 0U);
}

// Mesh 2 is the skinned file with cylinder_2, renamed "ring", unskinned and
// hung from the bone BoneB, as jewellery hangs from a hand's bone.
void make_ring(NifFile& file) {
    nif_edit::rename(file, "cylinder_2", "ring");
    nif_edit::put_u32(file, block_named(file, "ring"), 88, no_block);
    nif_edit::move_under(file, "ring", "BoneB");
}

TEST_F(MergeTest, AnUnskinnedShapeGoesUnderMeshOnesBoneOfItsParentsName) {
    Mesh first;
    Mesh second;
    const std::string why_not = load_pair("TestNifFile_Skinned_SE.nif", make_ring, first, second);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const MergedMesh merged = merge(first, second);
    EXPECT_EQ(merged.shapes_of_second, 1U);
    const std::uint32_t bone = block_named(first.file, "BoneB");
    expect_first_kept(merged.file, first.file, {bone});
    EXPECT_EQ(parents_of(merged.file, block_named(merged.file, "ring")),
              std::vector<std::uint32_t>{bone});
    expect_nifly_accepts(merged, first, second);
}

TEST_F(MergeTest, AnUnskinnedShapeGetsTheBoneOfItsParentWhereMeshOneLacksIt) {
    Mesh first;
    Mesh second;
    Mesh skinned;
    const std::string why_not = load("TestNifFile_Static_SE.nif", first) +
                                load_pair("TestNifFile_Skinned_SE.nif", make_ring, skinned, second);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const MergedMesh merged = merge(first, second);
    EXPECT_TRUE(merged.warnings.empty());
    expect_first_kept(merged.file, first.file, {0});
    // The ring, its shader and texture set, then the bone.
    const std::uint32_t bone = block_named(merged.file, "BoneB");
    EXPECT_EQ(bone, first.file.blocks.size() + 3);
    EXPECT_EQ(merged.file.blocks.size(), first.file.blocks.size() + 4);
    EXPECT_EQ(parents_of(merged.file, bone), std::vector<std::uint32_t>{0});
    EXPECT_EQ(parents_of(merged.file, block_named(merged.file, "ring")),
              std::vector<std::uint32_t>{bone});
    expect_nifly_accepts(merged, first, second);
}

// Two meshes that cannot be merged exactly, and why.
struct Refusal {
    const char* name;
    const char* first;
    const char* second;
    std::function<void(NifFile&)> edit_second;
    Kind kind;
    Outfit mesh;
    std::uint32_t block;
    const char* block_type;
    const char* shape_or_node;
    std::uint64_t detail;
};

// What a failure or a skip prints of the case.
void PrintTo(const Refusal& value, std::ostream* out) { *out << value.name; }

class RefusalTest : public MergeTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, IsRefusedWithItsReason) {
    const Refusal& refusal = GetParam();
    Mesh first;
    Mesh read;
    Mesh second;
    const std::string why_not = load(refusal.first, first) + load(refusal.second, read);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    NifFile edited = read.file;
    refusal.edit_second(edited);
    reread(edited, second);
    MergedMesh merged;
    MeshFailure failure;
    EXPECT_FALSE(merge_meshes(first.file, second.file, merged, failure));
    EXPECT_EQ(failure.kind, refusal.kind);
    EXPECT_EQ(failure.mesh, refusal.mesh);
    EXPECT_EQ(failure.block, refusal.block);
    EXPECT_EQ(failure.block_type, refusal.block_type);
    EXPECT_EQ(failure.name, refusal.shape_or_node);
    EXPECT_EQ(failure.detail, refusal.detail);
}

// Gives block `block` a type of its own that has no layout here.
void give_unknown_type(NifFile& file, std::uint32_t block) {
    file.header.block_types.emplace_back("BSUnknownShaderProperty");
    file.blocks[block].type = static_cast<std::uint16_t>(file.header.block_types.size() - 1);
}

// In the skinned Skyrim SE file, block 3 is cylinder_1's BSTriShape (its
// controller at 8), block 4 its skin instance (its data at 0, its first bone
// at 16), block 7 its shader.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        Refusal{"SkyrimSpecialEditionAndFallout4", "TestNifFile_Skinned_SE.nif",
                "TestNifFile_Skinned_FO4.nif", keep, Kind::different_games, Outfit::second,
                no_block, "", "", 130},
        Refusal{"TwoStreamsOfFallout4", "TestNifFile_Static_FO4.nif",
                "TestNifFile_Static_FO4_139.nif", keep, Kind::different_games, Outfit::second,
                no_block, "", "", 139},
        Refusal{"SkyrimAndSkyrimSpecialEdition", "TestNifFile_Optimize_LE_to_SE.nif",
                "TestNifFile_Skinned_SE.nif", keep, Kind::different_games, Outfit::second, no_block,
                "", "", 100},
        Refusal{"BlockOfACopiedShapeWithoutLayout", "TestNifFile_Skinned_SE.nif",
                "TestNifFile_Skinned_SE.nif",
                [](NifFile& file) {
                    give_unknown_type(file, 7);
                    rename_every_shape(file);
                },
                Kind::no_layout, Outfit::second, 7, "BSUnknownShaderProperty",
                "cylinder_1 of outfit 2", 0},
        Refusal{"ControllerOnACopiedShape", "TestNifFile_Skinned_SE.nif",
                "TestNifFile_Skinned_SE.nif",
                [](NifFile& file) {
                    nif_edit::put_u32(file, 3, 8, 8);
                    rename_every_shape(file);
                },
                Kind::controller_on_copied_block, Outfit::second, 3, "BSTriShape",
                "cylinder_1 of outfit 2", 0},
        Refusal{"SkinOwningItsShape", "TestNifFile_Skinned_SE.nif", "TestNifFile_Skinned_SE.nif",
                [](NifFile& file) {
                    nif_edit::put_u32(file, 4, 0, 3);
                    rename_every_shape(file);
                },
                Kind::reference_cycle, Outfit::second, 3, "BSTriShape", "cylinder_1 of outfit 2",
                0},
        Refusal{"BoneThatIsAShape", "TestNifFile_Skinned_SE.nif", "TestNifFile_Skinned_SE.nif",
                [](NifFile& file) {
                    nif_edit::put_u32(file, 4, 16, 9);
                    rename_every_shape(file);
                },
                Kind::bone_not_a_node, Outfit::second, 4, "BSDismemberSkinInstance", "", 0},
        Refusal{"BoneItsOwnAncestor", "TestNifFile_Skinned_SE.nif", "TestNifFile_Skinned_SE.nif",
                [](NifFile& file) {
                    nif_edit::move_under(file, "BoneA", "BoneB");
                    nif_edit::move_under(file, "BoneB", "BoneA");
                    rename_every_shape(file);
                    nif_edit::rename(file, "BoneA", "BoneC");
                },
                Kind::reference_cycle, Outfit::second, 1, "NiNode", "BoneC", 0},
        Refusal{"ShapeUnderANodeThatIsNoBone", "TestNifFile_Animated_LE.nif",
                "TestNifFile_Animated_LE.nif",
                [](NifFile& file) { nif_edit::rename(file, "Low02:0", "Low02:9"); },
                Kind::shape_under_unlisted_node, Outfit::second, 49, "NiTriShape", "Low02", 0},
        Refusal{"ParticleSystemToCopy", "TestNifFile_Animated_LE.nif",
                "TestNifFile_Animated_LE.nif",
                [](NifFile& file) { nif_edit::rename(file, "PCloud06", "PCloud07"); },
                Kind::no_layout, Outfit::second, 76, "NiParticleSystem", "PCloud07", 0}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST(MergeMeshes, MeshOneThatFailsItsLayoutIsRefusedAsMeshOnes) {
    Mesh first;
    const std::string why_not = load("TestNifFile_Skinned_SE.nif", first);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    NifFile broken = first.file;
    nif_edit::own_bytes(broken, 3).pop_back();
    MergedMesh merged;
    MeshFailure failure;
    EXPECT_FALSE(merge_meshes(broken, first.file, merged, failure));
    EXPECT_EQ(failure.kind, Kind::block_layout_mismatch);
    EXPECT_EQ(failure.mesh, Outfit::first);
    EXPECT_EQ(failure.block, 3U);
}

}  // namespace
