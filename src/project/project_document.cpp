// Loading project files and finding an outfit in them.
#include "project_document.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "project/concurrent_call.h"
#include "replace/replace_file.h"

namespace {

// Why `document` did not load, the library having said `result`; `error`
// is the errno of a read that failed.
Reason why_not_loaded(const tinyxml2::XMLDocument& document, tinyxml2::XMLError result, int error) {
    if (result == tinyxml2::XML_ERROR_FILE_READ_ERROR) {
        return Reason::system(error_text(error != 0 ? error : EIO));
    }
    const int line = result == tinyxml2::XML_ERROR_EMPTY_DOCUMENT ? 0 : document.ErrorLineNum();
    return Reason{Reason::Kind::xml, line, static_cast<int>(result), {}};
}

// Whether the character reference at `at` ("&#...") reads, as the library
// reads one, as the character 0. The library takes everything up to the next
// ';' and reads it back to the '#' (or the 'x' of a hexadecimal one) as
// digits, in these types, so that "&#;", "&#x;" and "&#1#0;" are 0 too; a
// reference with any other character in it is kept as text.
bool reads_as_nul(const char* at) {
    if (at[2] == '\0') {
        return false;
    }
    const bool hexadecimal = at[2] == 'x';
    const char* end = std::strchr(at + (hexadecimal ? 3 : 2), ';');
    if (end == nullptr) {
        return false;
    }
    const char stop = hexadecimal ? 'x' : '#';
    unsigned long value = 0;
    unsigned multiplier = 1;
    for (const char* digit = end - 1; *digit != stop; --digit) {
        unsigned number = 0;
        if (*digit >= '0' && *digit <= '9') {
            number = static_cast<unsigned>(*digit - '0');
        } else if (hexadecimal && *digit >= 'a' && *digit <= 'f') {
            number = static_cast<unsigned>(*digit - 'a' + 10);
        } else if (hexadecimal && *digit >= 'A' && *digit <= 'F') {
            number = static_cast<unsigned>(*digit - 'A' + 10);
        } else {
            return false;
        }
        const unsigned scaled = multiplier * number;  // wraps, as the library's does
        value += scaled;
        multiplier *= hexadecimal ? 16U : 10U;
    }
    return value == 0;
}

bool holds_reference_to_nul(const char* text) {
    for (const char* at = std::strstr(text, "&#"); at != nullptr; at = std::strstr(at + 1, "&#")) {
        if (reads_as_nul(at)) {
            return true;
        }
    }
    return false;
}

// The line of `node`'s text, or of its first attribute value, that holds a
// reference to the character 0, or 0.
int line_of_reference_to_nul(const tinyxml2::XMLNode& node) {
    if (const tinyxml2::XMLText* text = node.ToText()) {
        return !text->CData() && holds_reference_to_nul(text->Value()) ? text->GetLineNum() : 0;
    }
    if (const tinyxml2::XMLElement* element = node.ToElement()) {
        for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute();
             attribute != nullptr; attribute = attribute->Next()) {
            if (holds_reference_to_nul(attribute->Value())) {
                return attribute->GetLineNum();
            }
        }
    }
    return 0;
}

// The first line under `document` that holds a reference to the character
// 0, or 0. `document` is read with its references left as they stand.
int first_line_of_reference_to_nul(const tinyxml2::XMLDocument& document) {
    const tinyxml2::XMLNode* node = document.FirstChild();
    while (node != nullptr) {
        if (const int line = line_of_reference_to_nul(*node)) {
            return line;
        }
        // The next node in document order.
        if (node->FirstChild() != nullptr) {
            node = node->FirstChild();
            continue;
        }
        while (node != nullptr && node->NextSibling() == nullptr) {
            node = node->Parent();
        }
        node = node != nullptr ? node->NextSibling() : nullptr;
    }
    return 0;
}

// A file's bytes without its NUL bytes, and the line of the first of them.
struct BytesWithoutNul {
    std::string text;
    int first_nul_line = 0;        // 0 where the file holds none
    std::size_t first_nul_at = 0;  // in `text`
    int line = 1;                  // of the end of `text`, until the first NUL
};

void take_without_nul(BytesWithoutNul& bytes, const char* data, std::size_t size) {
    const char* const end = data + size;
    for (const char* at = data; at != end;) {
        const auto* nul =
            static_cast<const char*>(std::memchr(at, '\0', static_cast<std::size_t>(end - at)));
        const char* const run_end = nul == nullptr ? end : nul;
        bytes.text.append(at, run_end);
        if (bytes.first_nul_line == 0) {
            bytes.line += static_cast<int>(std::count(at, run_end, '\n'));
            if (nul != nullptr) {
                bytes.first_nul_line = bytes.line;
                bytes.first_nul_at = bytes.text.size();
            }
        }
        at = nul == nullptr ? end : nul + 1;
    }
}

// Sets `reason`, the library's for `failed`, to why the file did not load
// where a NUL byte in it is why: the library reads nothing after one, so that
// the file ends there for it. The library's reason stands where the file
// holds none, begins with no markup, or fails alike without its NUL bytes.
void explain_nul_byte(const tinyxml2::XMLDocument& failed, const BytesWithoutNul& bytes,
                      Reason& reason) {
    if (bytes.first_nul_line == 0) {
        return;
    }
    if (failed.ErrorID() == tinyxml2::XML_ERROR_EMPTY_DOCUMENT) {
        reason = Reason::at_line(Reason::Kind::nul_before_xml, bytes.first_nul_line);
        return;
    }
    // Bytes that do not begin with markup (a mesh given by mistake) are no
    // XML, with a NUL byte or without: the library's reason says so.
    const bool byte_order_mark =
        bytes.first_nul_at >= 3 && bytes.text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::size_t markup = bytes.text.find_first_not_of(" \t\n\v\f\r", byte_order_mark ? 3 : 0);
    if (markup >= bytes.first_nul_at || bytes.text[markup] != '<') {
        return;
    }
    tinyxml2::XMLDocument without_nul(failed.ProcessEntities(), failed.WhitespaceMode());
    without_nul.Parse(bytes.text.data(), bytes.text.size());
    if (without_nul.ErrorID() != failed.ErrorID() ||
        without_nul.ErrorLineNum() != failed.ErrorLineNum()) {
        reason = Reason::at_line(Reason::Kind::nul_inside_xml, bytes.first_nul_line);
    }
}

// Hands each block of `file`'s bytes, from where it stands, to `take`, up
// to most_project_bytes and one more, so that a longer file shows.
// @return false where a read failed, errno saying why.
template <typename Take>
bool read_blocks(std::FILE* file, Take take) {
    char buffer[1 << 16];
    std::uint64_t taken = 0;
    for (std::size_t read;
         taken <= most_project_bytes && (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        const std::size_t kept =
            static_cast<std::size_t>(std::min<std::uint64_t>(read, most_project_bytes + 1 - taken));
        take(buffer, kept);
        taken += kept;
    }
    return taken > most_project_bytes || std::ferror(file) == 0;
}

// Reads `file` from where it stands into `text`, which a regular file's
// size reserves up front.
// @return true; or false, with `reason` set to why, when a read failed or
// the file is larger than most_project_bytes (a regular file then unread).
bool read_whole(std::FILE* file, std::string& text, Reason& reason) {
    const std::optional<std::uint64_t> size = regular_file_size(file);
    if (size && *size > most_project_bytes) {
        reason = Reason{Reason::Kind::too_large, 0, 0, {}};
        return false;
    }
    // Room for the end mark that load_whole_document appends; a file of
    // unknown size grows the text by doubling, never past the bound.
    constexpr std::size_t room = 64;
    const auto bound = static_cast<std::size_t>(most_project_bytes);
    text.reserve(size ? static_cast<std::size_t>(*size) + room : std::size_t{1} << 16U);
    bool larger = false;
    errno = 0;
    const bool read = read_blocks(file, [&](const char* data, std::size_t length) {
        if (length > bound - text.size()) {
            larger = true;
            length = bound - text.size();
        }
        if (text.size() + length + room > text.capacity()) {
            text.reserve(std::min(2 * text.capacity(), bound) + room);
        }
        text.append(data, length);
    });
    if (larger) {
        reason = Reason{Reason::Kind::too_large, 0, 0, {}};
        return false;
    }
    if (!read) {
        reason = Reason::system(error_text(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}

// Appended to a file's text, and found again as the document's last node
// only where the library read the text to its end.
const char* const end_mark = "quorvel: the end of the file";

// A reference to the character 0 ends, in the library's reading, the text
// or value that holds it: written back, the rest of it would be lost. Only
// a file with "&#" in it is read again, its references left as they stand.
bool whole_texts(const std::string& text, Reason& reason) {
    if (text.find("&#") == std::string::npos) {
        return true;
    }
    tinyxml2::XMLDocument unprocessed(false, tinyxml2::PRESERVE_WHITESPACE);
    if (unprocessed.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        return true;  // not to be: the library has just read this text
    }
    const int line = first_line_of_reference_to_nul(unprocessed);
    if (line == 0) {
        return true;
    }
    reason = Reason::at_line(Reason::Kind::reference_to_nul, line);
    return false;
}

}  // namespace

bool load_document(tinyxml2::XMLDocument& document, std::FILE* file, Reason& reason) {
    const std::optional<std::uint64_t> size = regular_file_size(file);
    if (size && *size > most_project_bytes) {
        reason = Reason{Reason::Kind::too_large, 0, 0, {}};
        return false;
    }
    if (!size) {
        // A device or a pipe tells no size, and the library reads none of
        // it: it is read here, as far as the bound, and parsed.
        std::string text;
        if (!read_whole(file, text, reason)) {
            return false;
        }
        const tinyxml2::XMLError result = document.Parse(text.data(), text.size());
        if (result == tinyxml2::XML_SUCCESS) {
            return true;
        }
        reason = why_not_loaded(document, result, 0);
        BytesWithoutNul bytes;
        take_without_nul(bytes, text.data(), text.size());
        explain_nul_byte(document, bytes, reason);
        return false;
    }
    errno = 0;
    const tinyxml2::XMLError result = document.LoadFile(file);
    if (result == tinyxml2::XML_SUCCESS) {
        return true;
    }
    reason = why_not_loaded(document, result, errno);
    if (result != tinyxml2::XML_ERROR_FILE_READ_ERROR) {
        // The library read the file as far as its first NUL byte; whether
        // that is why is seen in the bytes, read again.
        BytesWithoutNul bytes;
        std::rewind(file);
        if (read_blocks(file, [&bytes](const char* data, std::size_t size) {
                take_without_nul(bytes, data, size);
            })) {
            explain_nul_byte(document, bytes, reason);
        }
    }
    return false;
}

bool load_whole_document(tinyxml2::XMLDocument& document, std::FILE* file, Reason& reason) {
    std::string text;
    if (!read_whole(file, text, reason)) {
        return false;
    }
    // The mark after the file's own text, on a line of its own: the last
    // node of the document where the library read that text to its end.
    // Where the file holds the same text, the library may stop right after
    // it, and the mark is known by its line too.
    const std::size_t length = text.size();
    const bool holds_mark = text.find(end_mark) != std::string::npos;
    const auto mark_line = holds_mark ? 2 + std::count(text.begin(), text.end(), '\n') : 0;
    text += "\n<!--";
    text += end_mark;
    text += "-->";
    if (document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS) {
        const tinyxml2::XMLNode* last = document.LastChild();
        if (last != nullptr && last->ToComment() != nullptr &&
            std::strcmp(last->Value(), end_mark) == 0 &&
            (!holds_mark || last->GetLineNum() == mark_line)) {
            const tinyxml2::XMLNode* before = last->PreviousSibling();
            if (before == nullptr || before->ToText() == nullptr) {
                document.DeleteNode(document.LastChild());
                return whole_texts(text, reason);
            }
            // The file's text ends in text, which only the mark follows.
            reason = Reason{Reason::Kind::xml,
                            before->GetLineNum(),
                            static_cast<int>(tinyxml2::XML_ERROR_PARSING_TEXT),
                            {}};
            return false;
        }
    }
    // Read again without the mark, which may have closed what the file left
    // open, for the reason as the library gives it; where it reads the file
    // without an error, it stopped early.
    const tinyxml2::XMLError result = document.Parse(text.data(), length);
    const std::size_t nul = text.find('\0');
    if (result != tinyxml2::XML_SUCCESS) {
        reason = why_not_loaded(document, result, 0);
        if (nul < length) {
            BytesWithoutNul bytes;
            take_without_nul(bytes, text.data(), length);
            explain_nul_byte(document, bytes, reason);
        }
        return false;
    }
    if (nul < length) {
        const auto line =
            1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        reason = Reason::at_line(Reason::Kind::nul_loses_the_rest, static_cast<int>(line));
    } else {
        reason = Reason{Reason::Kind::stray_end_tag, 0, 0, {}};
    }
    return false;
}

bool load_project(tinyxml2::XMLDocument& document, const char* path, Reason& reason) {
    const ReadingStream file(open_for_reading(path));
    if (file == nullptr) {
        reason = Reason::system(error_text(errno));
        return false;
    }
    return load_document(document, file.get(), reason);
}

const tinyxml2::XMLElement* project_root(const tinyxml2::XMLDocument& document, Failure& failure) {
    const tinyxml2::XMLElement* root = document.FirstChildElement("SliderSetInfo");
    if (root == nullptr) {
        failure.kind = Failure::Kind::no_root;
        return nullptr;
    }
    const char* version = root->Attribute("version");
    if (version == nullptr) {
        failure.kind = Failure::Kind::no_version;
        return nullptr;
    }
    if (std::strcmp(version, "1") != 0) {
        failure.kind = Failure::Kind::unsupported_version;
        failure.version = version;
        return nullptr;
    }
    return root;
}

tinyxml2::XMLElement* project_root(tinyxml2::XMLDocument& document, Failure& failure) {
    // The same root, reached from a document that may be changed.
    const tinyxml2::XMLDocument& readable = document;
    return const_cast<tinyxml2::XMLElement*>(project_root(readable, failure));
}

const tinyxml2::XMLElement* find_outfit(const tinyxml2::XMLDocument& document,
                                        const char* outfit_name, Failure& failure) {
    const tinyxml2::XMLElement* root = project_root(document, failure);
    if (root == nullptr) {
        return nullptr;
    }
    for (const tinyxml2::XMLElement* candidate = root->FirstChildElement("SliderSet");
         candidate != nullptr; candidate = candidate->NextSiblingElement()) {
        if (std::strcmp(candidate->Name(), "SliderSet") != 0) {
            continue;
        }
        // A set without a name matches no outfit name, not even the empty one.
        const char* name = candidate->Attribute("name");
        if (name != nullptr && std::strcmp(name, outfit_name) == 0) {
            return candidate;
        }
    }
    failure.kind = Failure::Kind::outfit_not_found;
    return nullptr;
}

bool load_source_outfits(SourceOutfits& outfits, const RunSettings& settings, Failure& failure) {
    const auto unreadable = [&](ProjectFile file) {
        failure.kind = Failure::Kind::unreadable;
        failure.file = file;
        return false;
    };
    // Opened before anything of osp_2 is touched: a first file that is not
    // there ends the run with osp_2 unread, as the first problem met.
    const ReadingStream file_1(open_for_reading(settings.osp_1));
    if (file_1 == nullptr) {
        failure.reason = Reason::system(error_text(errno));
        return unreadable(ProjectFile::osp_1);
    }
    // The two loads share nothing: osp_2 is loaded on a thread of its own
    // while osp_1 is loaded here. osp_1's failure, or what its load throws,
    // comes first, as if osp_2 had been loaded after it.
    Reason reason_2;
    bool loaded_2 = false;
    auto load_2 = [&] { loaded_2 = load_project(outfits.project_2, settings.osp_2, reason_2); };
    ConcurrentCall second(load_2);
    const bool loaded_1 = load_document(outfits.project_1, file_1.get(), failure.reason);
    const std::exception_ptr thrown_2 = second.wait();
    if (!loaded_1) {
        return unreadable(ProjectFile::osp_1);
    }
    if (thrown_2) {
        std::rethrow_exception(thrown_2);
    }
    if (!loaded_2) {
        failure.reason = std::move(reason_2);
        return unreadable(ProjectFile::osp_2);
    }
    const tinyxml2::XMLDocument* const documents[] = {&outfits.project_1, &outfits.project_2};
    const char* const names[] = {settings.outfit_1, settings.outfit_2};
    const tinyxml2::XMLElement** const sets[] = {&outfits.set_1, &outfits.set_2};
    for (std::size_t input = 0; input < 2; ++input) {
        *sets[input] = find_outfit(*documents[input], names[input], failure);
        if (*sets[input] == nullptr) {
            failure.file = input_file(outfit_at(input));
            return false;
        }
    }
    return true;
}
