// Assembling the merged project and writing it to disk.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "project.h"

namespace fs = std::filesystem;

namespace {

// Prints into a file through a large buffer of its own: the library's
// printer hands the C library every token on its own, which costs more than
// the rest of the printing. The bytes are those of XMLDocument::SaveFile.
class BufferedFilePrinter : public tinyxml2::XMLPrinter {
public:
    explicit BufferedFilePrinter(std::FILE* file) : file_(file) {}
    ~BufferedFilePrinter() override { flush(); }

    // Hands what is buffered to the C library.
    void flush() {
        std::fwrite(pending_, 1, used_, file_);
        used_ = 0;
    }

protected:
    void Write(const char* data, std::size_t size) override {
        if (size > sizeof pending_ - used_) {
            flush();
            if (size > sizeof pending_) {
                std::fwrite(data, 1, size, file_);
                return;
            }
        }
        std::memcpy(pending_ + used_, data, size);
        used_ += size;
    }
    void Putc(char c) override { Write(&c, 1); }
    // Not used by the library's printer today; kept out of its own buffer.
    void Print(const char* format, ...) override {
        char text[256];
        std::va_list arguments;
        va_start(arguments, format);
        int length = std::vsnprintf(text, sizeof text, format, arguments);
        va_end(arguments);
        if (length > 0) {
            Write(text, std::min(static_cast<std::size_t>(length), sizeof text - 1));
        }
    }

private:
    std::FILE* file_;
    char pending_[1 << 16];
    std::size_t used_ = 0;
};

// Prints `document` into `file`, which this routine closes.
// @return false when any write, the flush or the close failed.
bool print_and_close(tinyxml2::XMLDocument& document, std::FILE* file) {
    {
        BufferedFilePrinter printer(file);
        document.Print(&printer);
    }
    bool written = std::ferror(file) == 0;
    written = std::fflush(file) == 0 && written;
    return std::fclose(file) == 0 && written;
}

// Follows symbolic links, so that the file a link points to is the one
// replaced and the link stays a link. Links that go round in circles are left
// unresolved, and the rename then fails on them.
fs::path resolve_links(fs::path path) {
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        fs::path link = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

// Creates a file of a new, random name beside `target`, in text mode so that
// line ends are the platform's.
// @return the open file, or null when none could be created.
std::FILE* create_temporary_beside(const fs::path& target, fs::path& temporary) {
    std::random_device entropy;
    std::uint64_t seed = (std::uint64_t{entropy()} << 32) ^ entropy();
    std::mt19937_64 random(seed);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        temporary = target;
        temporary += suffix;
        // The name cannot be guessed, and a name already taken is passed
        // over. (Exclusive mode "wx" would be tighter still, but the C
        // library that MinGW programs use on Windows refuses it.)
        std::error_code error;
        if (fs::symlink_status(temporary, error).type() != fs::file_type::not_found) {
            continue;
        }
        return std::fopen(temporary.u8string().c_str(), "w");
    }
    return nullptr;
}

// An existing file is only replaced when it may be written: a file marked
// read-only stays as it is. Opened for appending, it is not changed.
bool may_write(const fs::path& target) {
    std::FILE* file = std::fopen(target.u8string().c_str(), "a");
    return file != nullptr && std::fclose(file) == 0;
}

// Writes `document` to `output_file` so that the file is only ever replaced by
// a complete one: a temporary file beside it, renamed over it once every
// write has succeeded, and removed on every other path.
bool save_replacing(tinyxml2::XMLDocument& document, const char* output_file) {
    if (output_file[0] == '\0') {
        return false;
    }
    fs::path requested = fs::u8path(output_file);
    std::error_code error;
    fs::file_status status = fs::status(requested, error);
    switch (status.type()) {
        case fs::file_type::not_found:
        case fs::file_type::regular:
            break;
        case fs::file_type::directory:
        case fs::file_type::none:
        case fs::file_type::unknown:
            return false;
        default: {
            // A device or a pipe cannot be replaced, and holds nothing to lose.
            std::FILE* file = std::fopen(output_file, "w");
            return file != nullptr && print_and_close(document, file);
        }
    }
    fs::path target = resolve_links(requested);
    bool replacing = status.type() == fs::file_type::regular;
    if (replacing && !may_write(target)) {
        return false;
    }
    fs::path temporary;
    std::FILE* file = create_temporary_beside(target, temporary);
    if (file == nullptr) {
        return false;
    }
    bool saved = print_and_close(document, file);
    if (saved && replacing) {
        fs::permissions(temporary, status.permissions(), error);
        saved = !error;
    }
    if (saved) {
        fs::rename(temporary, target, error);
        saved = !error;
    }
    if (!saved) {
        fs::remove(temporary, error);
    }
    return saved;
}

// Makes a header element of the output set: one text child, which may be empty.
tinyxml2::XMLElement* new_text_element(tinyxml2::XMLDocument& document, const char* name,
                                       const char* text) {
    tinyxml2::XMLElement* element = document.NewElement(name);
    element->SetText(text);
    return element;
}

}  // namespace

bool build_output_project(const tinyxml2::XMLElement& source_set_1,
                          const tinyxml2::XMLElement& source_set_2, const RunSettings& settings) {
    tinyxml2::XMLDocument output_document(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* root = output_document.NewElement("SliderSetInfo");
    root->SetAttribute("version", "1");
    output_document.InsertFirstChild(root);
    tinyxml2::XMLElement* output_set = output_document.NewElement("SliderSet");
    output_set->SetAttribute("name", settings.display_name);
    root->InsertEndChild(output_set);

    merge_slider_set(source_set_1, output_document, *output_set);
    merge_slider_set(source_set_2, output_document, *output_set);

    // Each goes in front of the last, so the set begins DataFolder,
    // SourceFile, OutputPath, OutputFile.
    tinyxml2::XMLElement* output_file =
        new_text_element(output_document, "OutputFile", settings.output_name);
    output_file->SetAttribute("GenWeights", "true");
    output_set->InsertFirstChild(output_file);
    output_set->InsertFirstChild(
        new_text_element(output_document, "OutputPath", settings.output_path));
    output_set->InsertFirstChild(
        new_text_element(output_document, "SourceFile", settings.source_file));
    output_set->InsertFirstChild(
        new_text_element(output_document, "DataFolder", settings.data_folder));

    if (!save_replacing(output_document, settings.output_file)) {
        std::printf("Error writing file\n");
        return false;
    }
    std::printf("Success\n");
    return true;
}
