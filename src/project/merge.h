// Merging two outfits into one: the shapes and sliders of both, sliders of
// one name folded into one, with what the merge reads of the outfits on the
// way for the warnings of where BodySlide builds the merge otherwise.
#ifndef QUORVEL_PROJECT_MERGE_H
#define QUORVEL_PROJECT_MERGE_H

#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

// Whether BodySlide builds the outfit of `set` as a pair of meshes of two
// weights (_0 and _1): the GenWeights attribute of its OutputFile, read as
// BodySlide reads it, as a TinyXML-2 bool ("false", "False", "FALSE" and "0"
// are false); true for a set without OutputFile or GenWeights, or with a
// value that does not read as a bool.
bool generates_weights(const tinyxml2::XMLElement& set);

// What the merge read of the two outfits (merge_reading.h).
struct MergeReadings;

// The merge of two outfits: where each element of the merged set comes from,
// and what the warnings need. It copies nothing: it points into the source
// sets, which must outlive it unchanged.
class MergedOutfit {
public:
    MergedOutfit(std::vector<const tinyxml2::XMLElement*> shapes, bool weighted,
                 std::unique_ptr<const MergeReadings> readings);
    ~MergedOutfit();
    MergedOutfit(MergedOutfit&& other) noexcept;
    MergedOutfit& operator=(MergedOutfit&& other) noexcept;
    MergedOutfit(const MergedOutfit&) = delete;
    MergedOutfit& operator=(const MergedOutfit&) = delete;

    // Hands `visitor` the shapes and sliders of the merged set, in its
    // order, as the children of a SliderSet it has entered: the calls that
    // visiting a set holding copies of them would make. Each shape comes in
    // front of the shapes merged before it; each slider at the end unless a
    // slider of its name came before it, which then also gets its Data
    // children, after its own children. A slider without a name always
    // comes as one of its own. Where the merged outfit generates weights and
    // a source set does not, a slider of that set that carries `default`
    // comes with `small` and `big` of that value (in place of its own, else
    // after its attributes), as BodySlide writes such a slider for a
    // weighted outfit. The source sets are only read.
    void accept_children(tinyxml2::XMLVisitor& visitor) const;

    // Whether the merged outfit is to generate weights: unless neither
    // outfit does.
    [[nodiscard]] bool weighted() const { return weighted_; }

    // Where BodySlide will build the merged outfit otherwise than it built
    // each of the two, as BodySlide's loader reads the sets and the merge
    // (see merge_warnings.cpp), one line each, in this order: for each shape
    // name, in the order of outfit 1's shapes, then outfit 2's,
    //   warning: shape "S" is in both outfits with different settings;
    //     BodySlide uses those of outfit N
    //   warning: shape "S" gets settings in the merged outfit that neither
    //     outfit gave it
    // then for each slider of the merged outfit, in its order, the same two
    // lines of its settings ('slider "L" has different settings in the two
    // outfits', 'slider "L" gets settings ...'), followed by
    //   warning: slider "L" has data of both outfits for target "T";
    //     BodySlide builds it with outfit 1's   (the first entries of each
    //     outfit for T differ in data name, text or local)
    // and last
    //   warning: data name "N" stands for different data in the two
    //     outfits; BodySlide keeps one of them   (each outfit gives N one
    //     target and text, not the same)
    // Names are printable(): a control byte in one cannot break its line.
    [[nodiscard]] std::vector<std::string> warnings() const;

private:
    std::vector<const tinyxml2::XMLElement*> shapes_;  // in the merge's order
    bool weighted_;
    std::unique_ptr<const MergeReadings> readings_;
};

// Merges the shapes and sliders of `source_set_1` and then `source_set_2`
// (MergedOutfit::accept_children), folding sliders of one name into the
// first of that name.
MergedOutfit merge_outfits(const tinyxml2::XMLElement& source_set_1,
                           const tinyxml2::XMLElement& source_set_2);

#endif  // QUORVEL_PROJECT_MERGE_H
