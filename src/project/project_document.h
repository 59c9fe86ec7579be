// Slider-set project files (.osp): loading them and finding an outfit in
// them.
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
// None prints: each says what failed, and run_tool tells it.
#ifndef QUORVEL_PROJECT_PROJECT_DOCUMENT_H
#define QUORVEL_PROJECT_PROJECT_DOCUMENT_H

#include <tinyxml2.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "project/failure.h"
#include "project/run_settings.h"

// The most bytes that quorvel reads of any project file (osp_1, osp_2, the
// existing output_file, each file of --list): 1 GiB, a thousand times the
// largest real projects. A larger regular file is refused before any of it
// is read; a device or a pipe is read that far and no further. Either fails
// with the reason too_large.
constexpr std::uint64_t most_project_bytes = std::uint64_t{1} << 30U;

// Loads the empty `document` from `file`, read from its start; the file
// stays open. A regular file is loaded as the library loads it; a device or
// a pipe is read to its end, at most most_project_bytes, and then parsed.
// @return true; or false, with `reason` set to why, when the file cannot be
// read, is larger than most_project_bytes, or is empty or not well-formed
// XML.
bool load_document(tinyxml2::XMLDocument& document, std::FILE* file, Reason& reason);

// Loads the empty `document` from `file`, read from its start, as a file
// that will be written back: only where the XML library reads it to its end.
// The library stops without a word at a NUL byte and at an end tag that
// closes no element at the top level, and what follows would be lost. A
// file with no XML at all (empty, or white space alone) loads as a document
// with no nodes. The file stays open.
// @return true; or false, with `reason` set to why, when the file cannot be
// read, is larger than most_project_bytes, is not well-formed XML, or holds
// more than the library reads.
bool load_whole_document(tinyxml2::XMLDocument& document, std::FILE* file, Reason& reason);

// Loads the project file at `path` into the empty `document`.
// @return true; or false, with `reason` set to why, when the file cannot be
// opened or read, is larger than most_project_bytes, is empty or is not
// well-formed XML.
bool load_project(tinyxml2::XMLDocument& document, const char* path, Reason& reason);

// The SliderSetInfo root of `document`, the first element of that name at
// its top level, where it is a project of version 1: the version compared
// as a string, so that "1.0", "01" and " 1" are other versions.
// @return the root; or null, with the kind of `failure` (no_root, no_version
// or unsupported_version, with the version) set.
const tinyxml2::XMLElement* project_root(const tinyxml2::XMLDocument& document, Failure& failure);
tinyxml2::XMLElement* project_root(tinyxml2::XMLDocument& document, Failure& failure);

// Checks that `document` is a version 1 project (project_root) and returns
// its first SliderSet, a child of the root, whose `name` equals
// `outfit_name` exactly. Changes nothing.
// @return the set; or null, with the kind of `failure` set: a fault of the
// root, or outfit_not_found.
const tinyxml2::XMLElement* find_outfit(const tinyxml2::XMLDocument& document,
                                        const char* outfit_name, Failure& failure);

// The two outfits of a run, each borrowed from the project document it was
// found in. The documents are made as every project document is: entity
// references resolved, white space in text kept.
struct SourceOutfits {
    tinyxml2::XMLDocument project_1{true, tinyxml2::PRESERVE_WHITESPACE};
    tinyxml2::XMLDocument project_2{true, tinyxml2::PRESERVE_WHITESPACE};
    const tinyxml2::XMLElement* set_1 = nullptr;
    const tinyxml2::XMLElement* set_2 = nullptr;
};

// Loads `settings.osp_1` and `settings.osp_2` into `outfits`, at once where
// a second thread starts (concurrent_call.h), then finds `settings.outfit_1`
// in the first and `settings.outfit_2` in the second: both files are loaded
// before either is examined. What it reports, or throws, is what loading
// osp_1 and then osp_2 would: osp_1's failure or exception before osp_2's.
// @return true with both sets; or false at the first failure, with `failure`
// set (unreadable, a fault of the root, or outfit_not_found) and its file
// osp_1 or osp_2.
bool load_source_outfits(SourceOutfits& outfits, const RunSettings& settings, Failure& failure);

#endif  // QUORVEL_PROJECT_PROJECT_DOCUMENT_H
