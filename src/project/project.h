// Slider-set project files (.osp): loading them, finding an outfit in them,
// merging two outfits and writing the merged project.
//
// A project file is XML:
//
//   <SliderSetInfo version="1">
//       <SliderSet name="outfit name">
//           <DataFolder>, <SourceFile>, <OutputPath>, <OutputFile GenWeights>
//           <Shape .../>        one per shape of the outfit
//           <Slider name="...">  one per slider, holding <Data .../> entries
//       </SliderSet>
//   </SliderSetInfo>
//
// Every routine here works on TinyXML-2 documents created as
// `XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE)`: entity references are
// resolved on load and escaped again on save, and text keeps its white space.
#ifndef QUORVEL_PROJECT_PROJECT_H
#define QUORVEL_PROJECT_PROJECT_H

#include <tinyxml2.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The ten positional arguments of a run, borrowed from the argument vector
// and used byte for byte.
struct RunSettings {
    const char* osp_1;
    const char* outfit_1;
    const char* osp_2;
    const char* outfit_2;
    const char* source_file;
    const char* output_file;
    const char* data_folder;
    const char* output_path;
    const char* output_name;
    const char* display_name;
};

// Loads the empty `document` from `file`, read from its start; the file
// stays open.
// @return true; or false, with `reason` set to why, when the file cannot be
// read (the system's words) or is empty or not well-formed XML ("line N: "
// and what is wrong there).
bool load_document(tinyxml2::XMLDocument& document, std::FILE* file, std::string& reason);

// Loads the empty `document` from `file`, read from its start, as a file
// that will be written back: only where the XML library reads it to its end.
// The library stops without a word at a NUL byte and at an end tag that
// closes no element at the top level, and what follows would be lost. A
// file with no XML at all (empty, or white space alone) loads as a document
// with no nodes. The file stays open.
// @return true; or false, with `reason` set to why, when the file cannot be
// read, is not well-formed XML, or holds more than the library reads.
bool load_whole_document(tinyxml2::XMLDocument& document, std::FILE* file, std::string& reason);

// Loads the project file at `path` into the empty `document`.
// `input_number` (1 or 2) picks the wording of the message.
// @return false, after printing "Error loading osp_N (path)" and, on a line
// of its own indented by two spaces, why, when the file cannot be opened or
// read, is empty or is not well-formed XML.
bool load_project(tinyxml2::XMLDocument& document, const char* path, int input_number);

// Checks that `document` is a version 1 project and returns its first
// SliderSet, a child of the root, whose `name` equals `outfit_name` exactly.
// `path` is used only in the message. Changes nothing.
// @return null, after printing one message for input `input_number`, when the
// root is missing, its version is absent or not "1", or no set matches.
const tinyxml2::XMLElement* find_outfit(const tinyxml2::XMLDocument& document,
                                        const char* outfit_name, const char* path,
                                        int input_number);

// The two outfits of a run, each borrowed from the project document it was
// found in. The documents are made as every project document is: entity
// references resolved, white space in text kept.
struct SourceOutfits {
    tinyxml2::XMLDocument project_1{true, tinyxml2::PRESERVE_WHITESPACE};
    tinyxml2::XMLDocument project_2{true, tinyxml2::PRESERVE_WHITESPACE};
    const tinyxml2::XMLElement* set_1 = nullptr;
    const tinyxml2::XMLElement* set_2 = nullptr;
};

// Loads `settings.osp_1` and then `settings.osp_2` into `outfits`, then finds
// `settings.outfit_1` in the first and `settings.outfit_2` in the second:
// both files are loaded before either is examined.
// @return false after the message of the first failure; true with both sets.
bool load_source_outfits(SourceOutfits& outfits, const RunSettings& settings);

// `text`, which comes from a file, as it can be printed on a line of its own:
// each byte below 0x20, and 0x7f, written as \x and two lower-case hex
// digits, so that a line feed or an escape sequence in it cannot break the
// line or reach the terminal; every other byte as it is.
std::string printable(const char* text);

// The number of Slider children of `set`, named or not.
std::size_t count_sliders(const tinyxml2::XMLElement& set);

// Whether BodySlide builds the outfit of `set` as a pair of meshes of two
// weights (_0 and _1): the GenWeights attribute of its OutputFile, read as
// BodySlide reads it, as a TinyXML-2 bool ("false", "False", "FALSE" and "0"
// are false); true for a set without OutputFile or GenWeights, or with a
// value that does not read as a bool.
bool generates_weights(const tinyxml2::XMLElement& set);

// What a merge reads of a source set for the warnings (merge_reading.h).
struct OutfitReading;

// Copies the Shape and Slider children of `source_set` into `output_set`, a
// SliderSet of `output_document`: each shape in front of everything the output
// set holds, each slider at its end unless the output set already holds a
// slider of that name, which then receives copies of the source slider's Data
// children. A slider without a name is always appended as one of its own.
// When the output generates weights and `source_set` does not, a slider
// copied whole that carries `default` also gets `small` and `big` of that
// value, as BodySlide writes such a slider for a weighted outfit. Where
// `reading` is given (an outfit's, outfit 1's before outfit 2's, into one
// output set), it gets what the warnings need of the set, read while the set
// is merged. `source_set` is only read. Prints "fatal error" and exits the
// process with status 1 when `output_set` does not belong to
// `output_document`.
void merge_slider_set(const tinyxml2::XMLElement& source_set,
                      tinyxml2::XMLDocument& output_document, tinyxml2::XMLElement& output_set,
                      bool output_generates_weights, OutfitReading* reading = nullptr);

// Where BodySlide will build the merge of two outfits otherwise than it built
// each of them, as BodySlide's loader reads the sets and the merge (see
// merge_warnings.cpp), one line each, in this order: for each shape name, in
// the order of outfit 1's shapes, then outfit 2's,
//   warning: shape "S" is in both outfits with different settings; BodySlide
//     uses those of outfit N
//   warning: shape "S" gets settings in the merged outfit that neither
//     outfit gave it
// then for each slider of the merged outfit, in its order, the same two
// lines of its settings ('slider "L" has different settings in the two
// outfits', 'slider "L" gets settings ...'), followed by
//   warning: slider "L" has data of both outfits for target "T"; BodySlide
//     builds it with outfit 1's   (the first entries of each outfit for T
//     differ in data name, text or local)
// and last
//   warning: data name "N" stands for different data in the two outfits;
//     BodySlide keeps one of them   (each outfit gives N one target and text,
//     not the same)
// Names are printable(): a control byte in one cannot break its line.
// `outfit_1` and `outfit_2` are what merge_slider_set read of the two
// outfits; they are changed as the lines are worked out.
std::vector<std::string> warnings_of_merge(OutfitReading& outfit_1, OutfitReading& outfit_2);

// Merges `source_set_1`, then `source_set_2`, into `output_set` of
// `output_document` (merge_slider_set, each with its own reading). Where
// `warnings` is given, it gets the merge's warning lines (warnings_of_merge),
// worked out from what the merge read.
void merge_outfits(const tinyxml2::XMLElement& source_set_1,
                   const tinyxml2::XMLElement& source_set_2, tinyxml2::XMLDocument& output_document,
                   tinyxml2::XMLElement& output_set, bool output_generates_weights,
                   std::vector<std::string>* warnings);

// The warnings of the merge of `source_set_1` and `source_set_2`, merged
// into a document of this function's own, which only reads the two sets.
std::vector<std::string> merge_warnings(const tinyxml2::XMLElement& source_set_1,
                                        const tinyxml2::XMLElement& source_set_2);

// Builds the merged outfit, named `settings.display_name`, from both source
// sets and the run settings, and writes it to `settings.output_file`,
// replacing that file only with a complete one. Where the file is already a
// project (it loads and has a SliderSetInfo root), the outfit goes into it, in
// place of its last set of that name or after its last child, and everything
// else of it stays; any other file gets a new project of that outfit alone.
// The outfit generates weights (GenWeights "true") unless neither source set
// does ("false"). Prints "Success" or "Error writing file". Where `warnings`
// is given, it gets the merge's warning lines (warnings_of_merge), worked
// out while the outfits are merged.
// @return true when the file was written; false also, after its message,
// when the existing project has no version or one other than "1".
bool build_output_project(const tinyxml2::XMLElement& source_set_1,
                          const tinyxml2::XMLElement& source_set_2, const RunSettings& settings,
                          std::vector<std::string>* warnings = nullptr);

#endif  // QUORVEL_PROJECT_PROJECT_H
