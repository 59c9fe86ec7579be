// Printing a project document into a replacement file.
#include "save_document.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

// White space as the XML library skips it before it looks for markup.
bool is_xml_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_white_space_alone(const char* text) {
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        if (!is_xml_white_space(*text)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool BufferedFilePrinter::flush() {
    write_through(pending_, used_);
    used_ = 0;
    return error_ == 0;
}

void BufferedFilePrinter::fail(int error) {
    if (error_ == 0) {
        error_ = error != 0 ? error : EIO;
    }
}

void BufferedFilePrinter::write_through(const char* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        fail(errno);
    }
}

bool BufferedFilePrinter::VisitEnter(const tinyxml2::XMLElement& element,
                                     const tinyxml2::XMLAttribute* first_attribute) {
    // Names hold no carriage return: only the values can, and seldom do.
    in_values_ = false;
    for (const tinyxml2::XMLAttribute* attribute = first_attribute;
         attribute != nullptr && !in_values_; attribute = attribute->Next()) {
        in_values_ = std::strchr(attribute->Value(), '\r') != nullptr;
    }
    const bool entered = XMLPrinter::VisitEnter(element, first_attribute);
    in_values_ = false;
    return entered;
}

bool BufferedFilePrinter::Visit(const tinyxml2::XMLText& text) {
    // A CDATA section has no way to write one; none is read into it.
    if (!text.CData()) {
        const char* value = text.Value();
        white_space_text_ = is_white_space_alone(value);
        in_values_ = white_space_text_ || std::strchr(value, '\r') != nullptr;
    }
    const bool visited = XMLPrinter::Visit(text);
    in_values_ = false;
    white_space_text_ = false;
    return visited;
}

void BufferedFilePrinter::Write(const char* data, std::size_t size) {
    if (!in_values_) {
        buffer(data, size);
        return;
    }
    const char* const end = data + size;
    const char* at = data;
    if (white_space_text_) {
        // The tag's closing '>' may come first; the text's first byte is the
        // first white space.
        const char* first = std::find_if(at, end, is_xml_white_space);
        if (first != end) {
            buffer(at, static_cast<std::size_t>(first - at));
            char reference[8];
            const int length =
                std::snprintf(reference, sizeof reference, "&#%d;", static_cast<int>(*first));
            buffer(reference, static_cast<std::size_t>(length));
            at = first + 1;
            white_space_text_ = false;
        }
    }
    while (at != end) {
        const auto* carriage_return =
            static_cast<const char*>(std::memchr(at, '\r', static_cast<std::size_t>(end - at)));
        if (carriage_return == nullptr) {
            buffer(at, static_cast<std::size_t>(end - at));
            break;
        }
        buffer(at, static_cast<std::size_t>(carriage_return - at));
        buffer("&#13;", 5);
        at = carriage_return + 1;
    }
}

void BufferedFilePrinter::buffer(const char* data, std::size_t size) {
    if (size > sizeof pending_ - used_) {
        flush();
        if (size > sizeof pending_) {
            write_through(data, size);
            return;
        }
    }
    std::memcpy(pending_ + used_, data, size);
    used_ += size;
}

void BufferedFilePrinter::Putc(char c) {
    if (in_values_ || used_ == sizeof pending_) {
        Write(&c, 1);
        return;
    }
    pending_[used_++] = c;
}

void BufferedFilePrinter::Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    // A text that cannot be formatted (a character with no multibyte form,
    // one longer than an int counts) would be missing from the file.
    if (length < 0) {
        fail(errno != 0 ? errno : EOVERFLOW);
        return;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    va_start(arguments, format);
    const int printed = std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    if (printed != length) {
        fail(errno != 0 ? errno : EOVERFLOW);
        return;
    }
    Write(text.data(), static_cast<std::size_t>(length));
}

bool save_printed(ReplacementFile& file, const std::function<void(tinyxml2::XMLPrinter&)>& print,
                  std::string& reason) {
    std::FILE* stream = file.create();
    if (stream == nullptr) {
        reason = file.error();
        return false;
    }
    int printing_error = 0;
    {
        BufferedFilePrinter printer(stream);
        print(printer);
        if (!printer.flush()) {
            printing_error = printer.error();
        }
    }
    if (printing_error != 0) {
        reason = error_text(printing_error);
        return false;
    }
    if (!file.commit()) {
        reason = file.error();
        return false;
    }
    return true;
}

bool save_document(const tinyxml2::XMLDocument& document, ReplacementFile& file,
                   std::string& reason) {
    return save_printed(
        file, [&document](tinyxml2::XMLPrinter& printer) { document.Print(&printer); }, reason);
}
