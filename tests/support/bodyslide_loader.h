// A small model of how BodySlide's loader reads a slider set (LoadSliderSet
// in SliderSet.cpp, LoadSliderData in SliderData.cpp), written apart from
// the tool's code, for the tests that check the merge and its warnings
// against it: it reads the elements directly, in its own way.
#ifndef QUORVEL_TESTS_SUPPORT_BODYSLIDE_LOADER_H
#define QUORVEL_TESTS_SUPPORT_BODYSLIDE_LOADER_H

#include <tinyxml2.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// What the Shape entries of one text leave BodySlide with.
struct LoadedShape {
    std::string target;
    std::optional<std::string> folder;  // none: the outfit's own; slashes as '/'
    bool smooth_seam_normals = true;
    float smooth_seam_normals_angle = 60;
    bool lock_normals = false;
};

// The settings of a loaded slider.
struct LoadedSlider {
    bool invert = false;
    bool uv = false;
    bool hidden = false;
    bool zap = false;
    bool clamp = false;
    std::vector<std::string> zap_toggles;  // where zap is set
    float small = 0;
    float big = 0;
};

// One set as BodySlide loads it.
struct LoadedSet {
    bool weighted = true;
    std::vector<std::string> shape_names;  // in order of first appearance
    std::map<std::string, LoadedShape> shapes;
    // Every slider name, in order of first appearance; the settings of those
    // that BodySlide loads (the first slider of the name with Data).
    std::vector<std::string> slider_names;
    std::map<std::string, LoadedSlider> sliders;
};

// Whether BodySlide builds the outfit of `set` as a weighted pair: GenWeights
// of its OutputFile as a TinyXML-2 bool, true where absent.
bool bodyslide_builds_weights(const tinyxml2::XMLElement& set);

LoadedSet load_like_bodyslide(const tinyxml2::XMLElement& set);

// The shape lines and the slider settings lines of the warnings that
// BodySlide's reading of the two outfits and of `merged`, the merged outfit
// as it was written, asks for, in their order.
std::vector<std::string> expected_settings_lines(const tinyxml2::XMLElement& set_1,
                                                 const tinyxml2::XMLElement& set_2,
                                                 const tinyxml2::XMLElement& merged);

// Those of `warnings` that are shape lines or slider settings lines.
std::vector<std::string> settings_lines_of(const std::vector<std::string>& warnings);

}  // namespace test_support

#endif  // QUORVEL_TESTS_SUPPORT_BODYSLIDE_LOADER_H
