// How BodySlide's loader reads what the tests check in a merged project,
// written down once for the unit tests and the fuzz target, apart from the
// code under test.
#ifndef QUORVEL_TESTS_SUPPORT_BODYSLIDE_LOADER_H
#define QUORVEL_TESTS_SUPPORT_BODYSLIDE_LOADER_H

#include <tinyxml2.h>

namespace test_support {

// Whether BodySlide builds the outfit of `set` as a weighted pair: it reads
// GenWeights of the set's OutputFile as a TinyXML-2 bool, true where absent.
inline bool bodyslide_builds_weights(const tinyxml2::XMLElement& set) {
    const tinyxml2::XMLElement* output_file = set.FirstChildElement("OutputFile");
    return output_file == nullptr || output_file->BoolAttribute("GenWeights", true);
}

}  // namespace test_support

#endif  // QUORVEL_TESTS_SUPPORT_BODYSLIDE_LOADER_H
