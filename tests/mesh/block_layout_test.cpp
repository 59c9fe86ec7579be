// The layouts of the blocks, against real files: that they know every block
// of the files they should, find every reference and string in them, read
// one model's vertices alike in every game's format, and that a file broken
// inside a block is refused with the block at fault.
#include "mesh/block_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "mesh/nif_bytes.h"
#include "mesh/nif_file.h"
#include "mesh/real_meshes.h"
#include "mesh/shape_geometry.h"
#include "support/nif_edit.h"
#include "support/test_support.h"

namespace {

using nif_edit::block_named;
using nif_edit::layout_of;
using nif_edit::own_bytes;
using Kind = MeshFailure::Kind;

// The real files, and the types in each that have no layout here.
struct KnownTypes {
    // The base name of a real file. It also gives the case its test name, so it has to begin with
    // the 12 characters "TestNifFile_" and end in ".nif".
    const char* file;
    // Every type expected to come out as BlockKind::unknown, each held once however many blocks of
    // it the file has. Empty means that each block must have a known layout.
    std::set<std::string> without_layout;
};

// What a failure or a skip prints of the case.
void PrintTo(const KnownTypes& value, std::ostream* out) { *out << value.file; }

class KnownTypesTest : public ::testing::TestWithParam<KnownTypes> {};

// Gathers the type names of all blocks that layout_of calls unknown and compares the two sets
// whole. It fails in both directions: when a type loses its layout, and when a listed type gains
// one, so a new layout means taking its type out of the lists below.
TEST_P(KnownTypesTest, OnlyTheseTypesHaveNoLayout) {
    real_meshes::Mesh real;
    const std::string why_not = real_meshes::load(GetParam().file, real);
    // The text is empty when the file loaded; otherwise it is the reason shown with the skip. A
    // file that cannot be had thus skips its case and does not fail it.
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    std::set<std::string> without_layout;
    for (std::uint32_t i = 0; i < real.file.blocks.size(); ++i) {
        if (layout_of(real.file, i).kind == BlockKind::unknown) {
            without_layout.insert(std::string(real.file.type_of(i)));
        }
    }
    EXPECT_EQ(without_layout, GetParam().without_layout);
}

// Spelled out as a name so that the rows below say what an empty set means there.
const std::set<std::string> all_known;

INSTANTIATE_TEST_SUITE_P(
    RealMeshes, KnownTypesTest,
    ::testing::Values(KnownTypes{"TestNifFile_Skinned_SE.nif", all_known},
                      KnownTypes{"TestNifFile_Skinned_Dynamic_SE.nif", all_known},
                      KnownTypes{"TestNifFile_Skinned_NoNiSkinDataWeights.nif", all_known},
                      KnownTypes{"TestNifFile_Optimize_LE_to_SE.nif", all_known},
                      KnownTypes{"TestNifFile_Optimize_Dynamic_LE_to_SE.nif", all_known},
                      KnownTypes{"TestNifFile_Static_SE.nif", all_known},
                      KnownTypes{"TestNifFile_Skinned_FO4.nif", all_known},
                      KnownTypes{"TestNifFile_Static_FO4.nif", all_known},
                      KnownTypes{"TestNifFile_Static_FO4_139.nif", all_known},
                      KnownTypes{"TestNifFile_Furniture_Col_SE.nif",
                                 {"BSFurnitureMarkerNode", "bhkBreakableConstraint",
                                  "bhkCollisionObject", "bhkCompressedMeshShape",
                                  "bhkCompressedMeshShapeData", "bhkConvexVerticesShape",
                                  "bhkMoppBvTreeShape", "bhkRigidBody", "bhkRigidBodyT"}},
                      KnownTypes{"TestNifFile_Animated_LE.nif",
                                 {"BSEffectShaderPropertyFloatController",
                                  "BSPSysLODModifier",
                                  "BSPSysScaleModifier",
                                  "BSPSysSimpleColorModifier",
                                  "BSPSysSubTexModifier",
                                  "NiBlendBoolInterpolator",
                                  "NiBlendFloatInterpolator",
                                  "NiBoolData",
                                  "NiBoolInterpolator",
                                  "NiControllerManager",
                                  "NiControllerSequence",
                                  "NiDefaultAVObjectPalette",
                                  "NiFloatData",
                                  "NiFloatInterpolator",
                                  "NiMultiTargetTransformController",
                                  "NiPSysAgeDeathModifier",
                                  "NiPSysBoundUpdateModifier",
                                  "NiPSysCylinderEmitter",
                                  "NiPSysData",
                                  "NiPSysEmitterCtlr",
                                  "NiPSysGravityModifier",
                                  "NiPSysPositionModifier",
                                  "NiPSysRotationModifier",
                                  "NiPSysSpawnModifier",
                                  "NiPSysUpdateCtlr",
                                  "NiTextKeyExtraData",
                                  "NiTransformData",
                                  "NiTransformInterpolator"}}),
    [](const ::testing::TestParamInfo<KnownTypes>& info) {
        // Cuts the 12 characters of "TestNifFile_" and the 4 of ".nif", together 16:
        // "TestNifFile_Static_SE.nif" has 25 characters, so substr(12, 9) gives "Static_SE".
        // GoogleTest takes only letters, digits and underscores in a case name, so the dot must
        // not stay.
        const std::string name = info.param.file;
        return name.substr(12, name.size() - 16);
    });

// The files whose every block has a layout here.
class FullyKnownFile : public ::testing::TestWithParam<std::string> {};

// Every block of a file that BodySlide's library wrote hangs from the root:
// a reference that a layout passed over would leave a block unreached.
TEST_P(FullyKnownFile, TheOwnedReferencesReachEveryBlockFromTheRoot) {
    real_meshes::Mesh real;
    const std::string why_not = real_meshes::load(GetParam(), real);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    // The set is both the result and the guard of the walk. It starts with the first root, and a
    // block goes onto the work list only when its insertion is new, so a block with two parents is
    // walked once and a ring of references still ends.
    std::set<std::uint32_t> reached{static_cast<std::uint32_t>(real.file.roots[0])};
    std::vector<std::uint32_t> to_walk(reached.begin(), reached.end());
    while (!to_walk.empty()) {
        const std::uint32_t block = to_walk.back();
        to_walk.pop_back();
        const std::string_view bytes = real.file.blocks[block].bytes();
        // Only owned references are followed. Pointers, such as those from a skin to its bones,
        // are left out, because a block reached through a pointer alone would hide an owned
        // reference that its layout missed.
        for (std::uint32_t at : layout_of(real.file, block).owned_references) {
            const std::uint32_t reference = u32_at(bytes, at);
            // All ones is the empty reference and names no block; using it as an index would read
            // far past the end of the blocks. The second half is true only the first time that a
            // block is met.
            if (reference != 0xFFFFFFFFU && reached.insert(reference).second) {
                to_walk.push_back(reference);
            }
        }
    }
    // The set holds distinct block indices, so an equal count means that no block was left out.
    EXPECT_EQ(reached.size(), real.file.blocks.size());
}

// Its string table holds the strings its blocks name, each once: a string
// index that a layout passed over would leave a string unnamed.
TEST_P(FullyKnownFile, TheBlocksNameEveryStringOfTheTable) {
    real_meshes::Mesh real;
    const std::string why_not = real_meshes::load(GetParam(), real);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    // A set, because many blocks may name the same string: two shapes that both name string 4 add
    // one entry. This is what lets its size be compared with that of the table.
    std::set<std::uint32_t> named;
    for (std::uint32_t i = 0; i < real.file.blocks.size(); ++i) {
        for (std::uint32_t at : layout_of(real.file, i).strings) {
            const std::uint32_t index = u32_at(real.file.blocks[i].bytes(), at);
            // A field may hold no_string in place of an index; counted, it would make the set one
            // larger than the table can account for.
            if (index != no_string) {
                named.insert(index);
            }
        }
    }
    EXPECT_EQ(named.size(), real.file.header.strings.size());
}

// The skeleton root and bones of every skin are nodes.
TEST_P(FullyKnownFile, EverySkinPointsAtNodes) {
    real_meshes::Mesh real;
    const std::string why_not = real_meshes::load(GetParam(), real);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    // Goes through all blocks, not just skins, since a block without pointers adds nothing to
    // check. Each pointer is used as a block index at once, with no empty value let through as for
    // owned references, so in these files every pointer has to be set.
    for (std::uint32_t i = 0; i < real.file.blocks.size(); ++i) {
        const std::string_view bytes = real.file.blocks[i].bytes();
        for (std::uint32_t at : layout_of(real.file, i).pointers) {
            EXPECT_EQ(layout_of(real.file, u32_at(bytes, at)).kind, BlockKind::node)
                << "block " << i << " at " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RealMeshes, FullyKnownFile,
    ::testing::Values("TestNifFile_Skinned_SE.nif", "TestNifFile_Skinned_Dynamic_SE.nif",
                      "TestNifFile_Skinned_NoNiSkinDataWeights.nif",
                      "TestNifFile_Optimize_LE_to_SE.nif",
                      "TestNifFile_Optimize_Dynamic_LE_to_SE.nif", "TestNifFile_Static_SE.nif",
                      "TestNifFile_Skinned_FO4.nif", "TestNifFile_Static_FO4.nif",
                      "TestNifFile_Static_FO4_139.nif"),
    [](const ::testing::TestParamInfo<std::string>& info) {
        return info.param.substr(12, info.param.size() - 16);
    });

// The same two cylinders stand in these files, each in its game's format:
// floats in NiTriShapeData (Skyrim), in the BSTriShape or in its skin
// partition (Skyrim SE), in a dynamic shape's own data, in half floats
// (Fallout 4).
class OneModelInEveryFormat : public ::testing::TestWithParam<std::string> {};

// Takes the Skyrim file as the measure and finds the shapes by name, because the same cylinder may
// have another block index in each file. Counts are checked before coordinates, so that a wrong
// format shows as a wrong count and not as a long list of wrong vertices.
TEST_P(OneModelInEveryFormat, HasTheVerticesOfTheSkyrimFile) {
    real_meshes::Mesh reference;
    real_meshes::Mesh real;
    // The two reasons are joined, so the text is empty only when both files loaded, and a skip
    // shows whichever reasons there are.
    const std::string why_not = real_meshes::load("TestNifFile_Optimize_LE_to_SE.nif", reference) +
                                real_meshes::load(GetParam(), real);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    for (const char* name : {"cylinder_1", "cylinder_2"}) {
        const ShapeGeometry expected =
            shape_geometry(reference.file, block_named(reference.file, name));
        const ShapeGeometry geometry = shape_geometry(real.file, block_named(real.file, name));
        // Pins the measure itself first: if reading gave no positions for either file, the
        // comparison below would otherwise pass without comparing a single vertex.
        ASSERT_EQ(expected.positions.size(), 136U);
        EXPECT_EQ(geometry.vertex_count, 136U) << name;
        EXPECT_EQ(geometry.triangle_count, 68U) << name;
        // Has to be an ASSERT, because the loop below indexes both lists by the size of the
        // expected one.
        ASSERT_EQ(geometry.positions.size(), expected.positions.size()) << name;
        // The tolerance follows from the coarsest step: between 8 and 16 half floats lie 1/128
        // apart, about 0.0078, so rounding is off by at most about 0.0039, well within 0.01.
        // Larger coordinates would need a wider tolerance.
        for (std::size_t v = 0; v < expected.positions.size(); ++v) {
            for (std::size_t axis = 0; axis < 3; ++axis) {
                // A half float keeps 11 bits of a value up to 16.
                EXPECT_NEAR(geometry.positions[v][axis], expected.positions[v][axis], 0.01)
                    << name << " vertex " << v;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RealMeshes, OneModelInEveryFormat,
    ::testing::Values("TestNifFile_Skinned_SE.nif", "TestNifFile_Skinned_Dynamic_SE.nif",
                      "TestNifFile_Static_SE.nif", "TestNifFile_Furniture_Col_SE.nif",
                      "TestNifFile_Skinned_FO4.nif", "TestNifFile_Static_FO4.nif"),
    [](const ::testing::TestParamInfo<std::string>& info) {
        return info.param.substr(12, info.param.size() - 16);
    });

// Bytes of a block made field by field.
class Fields {
public:
    // The writers append and return the object itself, so a block is written as one chain in file
    // order, and the final .bytes is copied into the case before the temporary object is gone. The
    // name of each writer is the width in bits; choosing the wrong one shifts every later field.
    Fields& u8(std::uint8_t value) { return number(value, 1); }
    Fields& u16(std::uint16_t value) { return number(value, 2); }
    Fields& u32(std::uint32_t value) { return number(value, 4); }
    Fields& u64(std::uint64_t value) { return number(value, 8); }
    Fields& zeros(std::size_t count) {
        bytes.append(count, '\0');
        return *this;
    }
    // A stored string: its length in four bytes, then its bytes.
    Fields& text(const std::string& value) {
        // No terminator is written, and the length counts the characters alone: text("abc") adds
        // seven bytes, 3 0 0 0 and then the letters. An empty text still takes its four length
        // bytes.
        u32(static_cast<std::uint32_t>(value.size()));
        bytes += value;
        return *this;
    }
    // NiObjectNET with a name of string 0, no extra data, no controller.
    Fields& object_net() { return u32(0).u32(0).u32(0xFFFFFFFFU); }
    // NiAVObject's flags, an identity transform and no collision.
    Fields& av_object() {
        // Adds 60 bytes: 4 of flags, 12 of zero translation, 36 of rotation, 4 of scale and 4 of
        // an empty collision reference. With the 12 bytes of object_net a node's own fields start
        // at 72, which is where the real root node below has its children's count.
        u32(14).zeros(12);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // 0x3F800000 is the bit pattern of 1.0F, written on the diagonal only.
                number(row == column ? 0x3F800000U : 0, 4);
            }
        }
        return u32(0x3F800000U).u32(0xFFFFFFFFU);
    }
    // A BSTriShape without vertex data of stream `stream`.
    Fields& tri_shape_without_data(std::uint32_t stream) {
        // The three references after the 16 zero bytes are empty but still present, so each counts
        // as an owned reference of the layout. With the controller and the collision that makes
        // the 5 that the cases below expect.
        object_net().av_object().zeros(16).u32(0xFFFFFFFFU).u32(0xFFFFFFFFU).u32(0xFFFFFFFFU);
        u64(0);
        // This field is two bytes wide before Fallout 4's first stream and four from there on, so
        // the same shape differs in size by game.
        if (stream < first_fallout4_stream) {
            u16(0);
        } else {
            u32(0);
        }
        u16(0).u32(0);
        // Only the exact Skyrim SE stream has these four closing bytes. The shape is then 72 + 16
        // + 12 + 8 + 2 + 2 + 4 + 4 = 120 bytes, the size of the real BSTriShape below; for Fallout
        // 4 it is 118.
        return stream == skyrim_se_stream ? u32(0) : *this;
    }
    std::string bytes;

private:
    // Appends the lowest `size` bytes of `value`, least significant first, so that one 64-bit
    // parameter serves every width: number(1, 4) gives 1 0 0 0.
    Fields& number(std::uint64_t value, std::size_t size) {
        append_little_endian(bytes, value, size);
        return *this;
    }
};

// A block of one type made of fields, what its walk finds in it, and that
// one byte more or less breaks the walk.
struct MadeBlock {
    // The type name handed to walk_block; it may hold "::", which the case name has to lose.
    const char* type;
    // Picks the format in which the walk reads the bytes; they have to be made for the same
    // stream, since fields come, go and change width with it.
    std::uint32_t stream;
    std::string bytes;
    BlockKind kind;
    // This and the next two count the places found, not the values in them: an empty reference
    // counts like a set one. NiSkinInstance has 2 owned references, then the skeleton root and two
    // bones as 3 pointers.
    std::size_t owned;
    std::size_t pointers;
    // Counts indices into the string table only. Texts stored inside the block do not count, so
    // NiStringsExtraData with two stored texts still has 1, its name.
    std::size_t strings;
};

// What a failure or a skip prints of the case.
void PrintTo(const MadeBlock& value, std::ostream* out) { *out << value.type; }

class MadeBlockTest : public ::testing::TestWithParam<MadeBlock> {};

// Walks the same bytes three times: as made, one byte longer and one byte shorter. Both changed
// sizes must be refused, which shows that the walk uses up the block to its last byte and never
// reads beyond it. The block must have at least one byte for the shorter one to exist.
TEST_P(MadeBlockTest, WalkFillsTheBlockExactly) {
    const MadeBlock& made = GetParam();
    BlockLayout layout;
    ASSERT_TRUE(walk_block(made.type, made.bytes, made.stream, layout));
    EXPECT_TRUE(layout.complete);
    EXPECT_EQ(layout.kind, made.kind);
    EXPECT_EQ(layout.owned_references.size(), made.owned);
    EXPECT_EQ(layout.pointers.size(), made.pointers);
    EXPECT_EQ(layout.strings.size(), made.strings);
    // Adding the character '\0' makes the string one byte longer; a string literal "\0" would add
    // nothing, as it ends at its first zero.
    EXPECT_FALSE(walk_block(made.type, made.bytes + '\0', made.stream, layout));
    EXPECT_FALSE(
        walk_block(made.type, made.bytes.substr(0, made.bytes.size() - 1), made.stream, layout));
}

// Each row gives the type, the stream, the bytes in file order, and then the kind with the counts
// of owned references, pointers and strings. Lists are kept at none, one or two entries, and a
// count must match what follows it: BSSkin::Instance names one bone and then, after a count of 1,
// has 12 bytes for it. Change one without the other and the walk no longer ends at the block's
// end.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MadeBlockTest,
    ::testing::Values(
        MadeBlock{"NiStringExtraData", skyrim_stream, Fields().u32(0).u32(1).bytes,
                  BlockKind::extra_data, 0, 0, 2},
        MadeBlock{"BSXFlags", skyrim_se_stream, Fields().u32(0).u32(3).bytes, BlockKind::extra_data,
                  0, 0, 1},
        MadeBlock{"NiBooleanExtraData", skyrim_stream, Fields().u32(0).u8(1).bytes,
                  BlockKind::extra_data, 0, 0, 1},
        MadeBlock{"NiBinaryExtraData", skyrim_stream, Fields().u32(0).text("abc").bytes,
                  BlockKind::extra_data, 0, 0, 1},
        MadeBlock{"NiStringsExtraData", skyrim_stream,
                  Fields().u32(0).u32(2).text("a").text("bc").bytes, BlockKind::extra_data, 0, 0,
                  1},
        MadeBlock{"NiIntegersExtraData", skyrim_stream, Fields().u32(0).u32(2).zeros(8).bytes,
                  BlockKind::extra_data, 0, 0, 1},
        MadeBlock{"BSBound", skyrim_se_stream, Fields().u32(0).zeros(24).bytes,
                  BlockKind::extra_data, 0, 0, 1},
        MadeBlock{"BSInvMarker", skyrim_se_stream, Fields().u32(0).zeros(10).bytes,
                  BlockKind::extra_data, 0, 0, 1},
        MadeBlock{"BSConnectPoint::Parents", first_fallout4_stream,
                  Fields().u32(0).u32(1).text("abc").text("x").zeros(32).bytes,
                  BlockKind::extra_data, 0, 0, 1},
        MadeBlock{"BSConnectPoint::Children", first_fallout4_stream,
                  Fields().u32(0).u8(1).u32(1).text("Bone").bytes, BlockKind::extra_data, 0, 0, 1},
        MadeBlock{"BSBehaviorGraphExtraData", skyrim_stream, Fields().u32(0).u32(1).u8(0).bytes,
                  BlockKind::extra_data, 0, 0, 2},
        MadeBlock{"BSClothExtraData", first_fallout4_stream, Fields().text("cloth").bytes,
                  BlockKind::cloth_data, 0, 0, 0},
        MadeBlock{"NiSwitchNode", skyrim_stream,
                  Fields().object_net().av_object().u32(0).u32(0).u16(0).u32(0).bytes,
                  BlockKind::node, 2, 0, 1},
        MadeBlock{"BSMultiBoundNode", last_fallout4_stream,
                  Fields().object_net().av_object().u32(0).u32(0xFFFFFFFFU).u32(0).bytes,
                  BlockKind::node, 3, 0, 1},
        MadeBlock{"BSLODTriShape", skyrim_stream,
                  Fields()
                      .object_net()
                      .av_object()
                      .u32(0xFFFFFFFFU)
                      .u32(0xFFFFFFFFU)
                      .u32(1)
                      .u32(0)
                      .u32(0)
                      .zeros(5)
                      .u32(0xFFFFFFFFU)
                      .u32(0xFFFFFFFFU)
                      .zeros(12)
                      .bytes,
                  BlockKind::shape, 6, 0, 2},
        MadeBlock{"BSMeshLODTriShape", first_fallout4_stream,
                  Fields().tri_shape_without_data(first_fallout4_stream).zeros(12).bytes,
                  BlockKind::shape, 5, 0, 1},
        MadeBlock{"BSSubIndexTriShape", skyrim_se_stream,
                  Fields().tri_shape_without_data(skyrim_se_stream).u32(1).zeros(9).bytes,
                  BlockKind::shape, 5, 0, 1},
        MadeBlock{"NiTriStripsData", skyrim_stream,
                  Fields()
                      .zeros(4)
                      .u16(0)
                      .zeros(2)
                      .u8(0)
                      .u16(0)
                      .zeros(4)
                      .u8(0)
                      .zeros(16)
                      .u8(0)
                      .zeros(2)
                      .u32(0xFFFFFFFFU)
                      .u16(1)
                      .u16(1)
                      .u16(3)
                      .u8(1)
                      .u16(0)
                      .u16(1)
                      .u16(2)
                      .bytes,
                  BlockKind::geometry_data, 1, 0, 0},
        MadeBlock{"NiSkinInstance", skyrim_stream,
                  Fields().u32(1).u32(2).u32(0).u32(2).u32(3).u32(4).bytes,
                  BlockKind::skin_instance, 2, 3, 0},
        MadeBlock{"BSSkin::Instance", first_fallout4_stream,
                  Fields().u32(0).u32(1).u32(1).u32(2).u32(1).zeros(12).bytes,
                  BlockKind::skin_instance, 1, 2, 0},
        MadeBlock{"BSEffectShaderProperty", last_fallout4_stream,
                  Fields()
                      .object_net()
                      .u32(1)
                      .u32(7)
                      .zeros(16)
                      .text("a.dds")
                      .zeros(20)
                      .zeros(24)
                      .text("")
                      .text("e.dds")
                      .text("")
                      .text("")
                      .zeros(4)
                      .bytes,
                  BlockKind::shader, 1, 0, 1}),
    [](const ::testing::TestParamInfo<MadeBlock>& info) {
        std::string name = info.param.type;
        // Colons are not allowed in a case name: "BSSkin::Instance" becomes "BSSkinInstance".
        // Names must stay distinct after this.
        name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
        return name;
    });

// A half float has a sign bit, 5 exponent bits with a bias of 15 and 10 fraction bits. 0xC900 is
// negative with exponent 18 and fraction 256, so -(1 + 256/1024) * 2^3 = -10. 0x3555 has exponent
// 13 and fraction 341, so 1365/1024 / 4 = 0.333251953125. Exponent 0 has no leading one, which
// makes 0x0001 equal to 2^-24. Every half float fits a float exactly, hence the exact comparisons.
TEST(HalfFloat, ReadsNormalSubnormalAndSignedValues) {
    EXPECT_EQ(half_float(0x3C00), 1.0F);
    EXPECT_EQ(half_float(0xC900), -10.0F);
    EXPECT_EQ(half_float(0x4A00), 12.0F);
    EXPECT_EQ(half_float(0x3555), 0.333251953125F);
    EXPECT_EQ(half_float(0x0001), std::ldexp(1.0F, -24));
    EXPECT_EQ(half_float(0x7BFF), 65504.0F);
    EXPECT_TRUE(std::isinf(half_float(0xFC00)));
}

TEST(DamagedRealFile, IsRefusedAtTheBlockWhoseCountReachesPastItsEnd) {
    // Asks only whether the file is there. The load used by the other tests does not fit, because
    // this file is expected to be refused when read.
    const std::string why_not = real_meshes::missing("TestNifFile_Corrupted.nif");
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    real_meshes::expect_refused(
        test_support::read_file(real_meshes::path_of("TestNifFile_Corrupted.nif")),
        Kind::block_layout_mismatch, 2, "BSLightingShaderProperty", 100);
}

// A file made from a real one by a change inside its blocks, and why it is
// refused.
struct BrokenBlock {
    // Doubles as the case name, so letters, digits and underscores only.
    const char* name;
    // Changes the loaded file in place; the test then writes it out and expects the refusal on
    // reading. Offsets count from the start of the block: in the root, 72 is the children's count,
    // 76 the first child and 80 the second, so ReferenceOutOfRange replaces the second child.
    std::function<void(NifFile& file)> make;
    Kind kind;
    std::uint32_t block;
    const char* block_type;
    // Its meaning goes with the kind: the size of the block in bytes for a layout mismatch, the
    // offending index for a reference or string out of range, and 0 for a root that is not a node.
    // ChildCountTooLarge keeps 96, since only the count changes: a fifth child takes bytes 92 to
    // 95, the last of the block, and nothing is left for the field that stood there.
    std::uint64_t detail;
};

// What a failure or a skip prints of the case.
void PrintTo(const BrokenBlock& value, std::ostream* out) { *out << value.name; }

class BrokenBlockTest : public ::testing::TestWithParam<BrokenBlock> {};

TEST_P(BrokenBlockTest, IsRefusedAtTheBlock) {
    // Loaded anew for each case, so one case's damage cannot reach the next.
    real_meshes::Mesh real;
    const std::string why_not = real_meshes::load("TestNifFile_Skinned_SE.nif", real);
    if (!why_not.empty()) {
        GTEST_SKIP() << why_not;
    }
    const BrokenBlock& broken = GetParam();
    broken.make(real.file);
    real_meshes::expect_refused(nif_bytes(real.file), broken.kind, broken.block, broken.block_type,
                                broken.detail);
}

// In the real file, block 0 is the root NiNode of 96 bytes (its children's
// count at 72, then blocks 1, 2, 3 and 9), block 3 a BSTriShape of 120 bytes
// (its name first) and block 4 its skin instance, of 32 bytes (the first
// bone at 16).
INSTANTIATE_TEST_SUITE_P(
    InsideBlocks, BrokenBlockTest,
    ::testing::Values(
        BrokenBlock{"SizeTooLarge",
                    [](NifFile& file) {
                        // Moves four bytes over the border between neighbours: block 3 grows from
                        // 120 to 124 bytes and block 4 shrinks from 32 to 28. Their sum stays 152,
                        // so the length of the file does not give the change away, and the refusal
                        // has to come from the layout of block 3, the first of the two.
                        own_bytes(file, 3) += std::string(file.blocks[4].source.substr(0, 4));
                        own_bytes(file, 4).erase(0, 4);
                    },
                    Kind::block_layout_mismatch, 3, "BSTriShape", 124},
        BrokenBlock{"SizeTooSmall",
                    [](NifFile& file) {
                        std::string& shape = own_bytes(file, 3);
                        // The reverse move: the last four bytes, from 116 on, go to the front of
                        // block 4. They have to be copied before the erase below drops them.
                        own_bytes(file, 4).insert(0, shape.substr(116));
                        shape.erase(116);
                    },
                    Kind::block_layout_mismatch, 3, "BSTriShape", 116},
        BrokenBlock{"ChildCountTooLarge",
                    [](NifFile& file) { put_little_endian(own_bytes(file, 0), 72, 5, 4); },
                    Kind::block_layout_mismatch, 0, "NiNode", 96},
        BrokenBlock{"ReferenceOutOfRange",
                    [](NifFile& file) { put_little_endian(own_bytes(file, 0), 80, 15, 4); },
                    Kind::reference_out_of_range, 0, "NiNode", 15},
        BrokenBlock{"BoneOutOfRange",
                    [](NifFile& file) { put_little_endian(own_bytes(file, 4), 16, 99, 4); },
                    Kind::reference_out_of_range, 4, "BSDismemberSkinInstance", 99},
        BrokenBlock{"StringIndexOutOfRange",
                    [](NifFile& file) { put_little_endian(own_bytes(file, 3), 0, 5, 4); },
                    Kind::string_index_out_of_range, 3, "BSTriShape", 5},
        BrokenBlock{"RootIsAShape", [](NifFile& file) { file.roots[0] = 3; }, Kind::root_not_a_node,
                    3, "BSTriShape", 0}),
    [](const ::testing::TestParamInfo<BrokenBlock>& info) { return info.param.name; });

}  // namespace
