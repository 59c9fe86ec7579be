// Assembling the merged project and writing it to disk.
#include "output_project.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "merge.h"
#include "project_document.h"
#include "replace/replace_file.h"
#include "save_document.h"

// The project document that the merged outfit goes into, and its file,
// opened and locked.
struct OutputProject::State {
    explicit State(const char* path, const std::function<void()>& before_waiting)
        : file(path, before_waiting) {}

    ReplacementFile file;
    tinyxml2::XMLDocument document{true, tinyxml2::PRESERVE_WHITESPACE};
    tinyxml2::XMLElement* root = nullptr;
    // The set whose place the merged outfit takes; null: it goes last.
    tinyxml2::XMLElement* replaced_set = nullptr;
};

namespace {

using Output = OutputProject::State;

// The last SliderSet child of `root` named `name`: BodySlide shows the last of
// two sets of one name, so that is the outfit the user knows by it.
tinyxml2::XMLElement* last_set_named(tinyxml2::XMLElement& root, const char* name) {
    tinyxml2::XMLElement* found = nullptr;
    for (tinyxml2::XMLElement* set = root.FirstChildElement("SliderSet"); set != nullptr;
         set = set->NextSiblingElement("SliderSet")) {
        const char* set_name = set->Attribute("name");
        if (set_name != nullptr && std::strcmp(set_name, name) == 0) {
            found = set;
        }
    }
    return found;
}

void start_new_project(Output& output) {
    output.document.Clear();
    output.document.SetBOM(false);
    output.root = output.document.NewElement("SliderSetInfo");
    output.root->SetAttribute("version", "1");
    output.document.InsertFirstChild(output.root);
}

// Makes `output` the project that `file` already holds, as BodySlide's own
// save writes an outfit into a project file: its SliderSetInfo root and the
// set named `display_name` that the merged outfit replaces. A new file, a
// device or pipe, and an existing file that holds no XML at all (empty, or
// white space alone) get a new project of version 1, which replaces it
// whole.
// @return false, with `failure` set, when the existing file is anything else
// than a project of version 1: one that cannot be read or is not well-formed
// XML, XML of another kind, or a project of no version or of another, which
// this tool does not know.
bool read_output_project(Output& output, const char* display_name, Failure& failure) {
    ReplacementFile& file = output.file;
    if (file.kind() == ReplacementFile::Kind::unreadable) {
        failure.kind = Failure::Kind::unreadable;
        failure.reason = Reason::system(file.error());
        return false;
    }
    if (file.kind() != ReplacementFile::Kind::existing_file) {
        start_new_project(output);
        return true;
    }
    std::FILE* existing = file.read_existing();
    bool loaded = false;
    if (existing == nullptr) {
        failure.reason = Reason::system(file.error());
    } else {
        loaded = load_whole_document(output.document, existing, failure.reason);
        (void)std::fclose(existing);
    }
    if (!loaded) {
        failure.kind = Failure::Kind::unreadable;
        return false;
    }
    if (output.document.NoChildren()) {
        start_new_project(output);
        return true;
    }
    output.root = project_root(output.document, failure);
    if (output.root == nullptr) {
        return false;
    }
    output.replaced_set = last_set_named(*output.root, display_name);
    return true;
}

// Makes a header element of the output set: one text child, which may be empty.
tinyxml2::XMLElement* new_text_element(tinyxml2::XMLDocument& document, const char* name,
                                       const char* text) {
    tinyxml2::XMLElement* element = document.NewElement(name);
    element->SetText(text);
    return element;
}

// Prints a project document into which the merged set has been put with its
// header elements alone: the printer gets the document's nodes as they are,
// and the merged shapes and sliders after the set's header, read from the
// source sets where they are rather than copied.
class MergedProjectPrinter : public tinyxml2::XMLVisitor {
public:
    MergedProjectPrinter(tinyxml2::XMLPrinter& printer, const tinyxml2::XMLElement& merged_set,
                         const MergedOutfit& merge)
        : printer_(printer), merged_set_(merged_set), merge_(merge) {}

    bool VisitEnter(const tinyxml2::XMLDocument& document) override {
        return printer_.VisitEnter(document);
    }
    bool VisitExit(const tinyxml2::XMLDocument& document) override {
        return printer_.VisitExit(document);
    }
    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* attribute) override {
        return printer_.VisitEnter(element, attribute);
    }
    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (&element == &merged_set_) {
            merge_.accept_children(printer_);
        }
        return printer_.VisitExit(element);
    }
    bool Visit(const tinyxml2::XMLDeclaration& declaration) override {
        return printer_.Visit(declaration);
    }
    bool Visit(const tinyxml2::XMLText& text) override { return printer_.Visit(text); }
    bool Visit(const tinyxml2::XMLComment& comment) override { return printer_.Visit(comment); }
    bool Visit(const tinyxml2::XMLUnknown& unknown) override { return printer_.Visit(unknown); }

private:
    tinyxml2::XMLPrinter& printer_;
    const tinyxml2::XMLElement& merged_set_;
    const MergedOutfit& merge_;
};

}  // namespace

OutputProject::OutputProject() = default;
OutputProject::~OutputProject() = default;

bool open_output_project(OutputProject& output, const RunSettings& settings,
                         const std::function<void()>& before_waiting, Failure& failure) {
    failure.file = ProjectFile::output_file;
    // Held from before the existing project is read until after its
    // replacement is in place: runs that write one file take turns.
    output.state_ = std::make_unique<Output>(settings.output_file, before_waiting);
    if (!read_output_project(*output.state_, settings.display_name, failure)) {
        return false;
    }
    if (!output.state_->file.may_write()) {
        failure.kind = Failure::Kind::unwritable;
        failure.reason = Reason::system(output.state_->file.error());
        return false;
    }
    return true;
}

// The project changes through the state it points to.
// cppcheck-suppress constParameter
bool save_output_project(OutputProject& output_project, const MergedOutfit& merged,
                         const RunSettings& settings, Failure& failure) {
    failure.file = ProjectFile::output_file;
    Output& output = *output_project.state_;
    tinyxml2::XMLDocument& document = output.document;
    tinyxml2::XMLElement& output_set = *document.NewElement("SliderSet");
    output_set.SetAttribute("name", settings.display_name);
    output_set.InsertEndChild(new_text_element(document, "DataFolder", settings.data_folder));
    output_set.InsertEndChild(new_text_element(document, "SourceFile", settings.source_file));
    output_set.InsertEndChild(new_text_element(document, "OutputPath", settings.output_path));
    tinyxml2::XMLElement* output_file =
        new_text_element(document, "OutputFile", settings.output_name);
    output_file->SetAttribute("GenWeights", merged.weighted() ? "true" : "false");
    output_set.InsertEndChild(output_file);

    if (output.replaced_set != nullptr) {
        output.root->InsertAfterChild(output.replaced_set, &output_set);
        output.root->DeleteChild(output.replaced_set);
        output.replaced_set = nullptr;
    } else {
        output.root->InsertEndChild(&output_set);
    }

    const auto print = [&](tinyxml2::XMLPrinter& printer) {
        MergedProjectPrinter merged_printer(printer, output_set, merged);
        document.Accept(&merged_printer);
    };
    std::string why;
    if (!save_printed(output.file, print, why)) {
        failure.kind = Failure::Kind::unwritable;
        failure.reason = Reason::system(std::move(why));
        return false;
    }
    return true;
}

bool build_output_project(const MergedOutfit& merged, const RunSettings& settings,
                          const std::function<void()>& before_waiting, Failure& failure) {
    OutputProject output;
    return open_output_project(output, settings, before_waiting, failure) &&
           save_output_project(output, merged, settings, failure);
}
