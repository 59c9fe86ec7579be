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

// An empty text does not count as white space alone. Visit writes the first character of such a
// text as a reference and steps past it, so a true result for "" would write `&#0;` and move
// beyond the terminator.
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
    // Emptied even after a failed write, so that printing can go on without overrunning the
    // buffer; error_ keeps the failure and is never cleared.
    used_ = 0;
    return error_ == 0;
}

void BufferedFilePrinter::fail(int error) {
    if (error_ == 0) {
        // Zero in error_ means no failure, so a failure that comes with errno at zero is recorded
        // as EIO. Later failures leave the first number in place.
        error_ = error != 0 ? error : EIO;
    }
}

void BufferedFilePrinter::write_through(const char* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        fail(errno);
    }
}

// Keeps the output in order: what is pending goes out before a piece that does not fit. With 65000
// of the 65536 bytes used, a piece of 1000 causes a flush and lands at offset 0, while one of
// 70000 goes straight to fwrite after the flush. used_ never exceeds the buffer's size, so the
// subtraction cannot wrap.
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

void BufferedFilePrinter::buffer(char c) {
    if (used_ == sizeof pending_) {
        flush();
    }
    pending_[used_++] = c;
}

void BufferedFilePrinter::Write(const char* data, std::size_t size) { buffer(data, size); }

void BufferedFilePrinter::Putc(char c) { buffer(c); }

// The '>' is held back until something follows inside the element, so that VisitExit can still end
// a childless one with `/>`.
void BufferedFilePrinter::close_start_tag() {
    if (start_tag_open_) {
        start_tag_open_ = false;
        buffer('>');
    }
}

void BufferedFilePrinter::indent(int depth) {
    for (int level = 0; level < depth; ++level) {
        buffer("    ", 4);
    }
}

// Once an enclosing element holds text, an added line break would become part of its content, so
// nodes follow inline until that element ends.
void BufferedFilePrinter::start_node() {
    close_start_tag();
    if (first_node_) {
        indent(depth_);
    } else if (text_depth_ < 0) {
        buffer('\n');
        indent(depth_);
    }
    first_node_ = false;
}

void BufferedFilePrinter::escaped(const char* value, bool in_attribute) {
    // The library's references, for the characters it escapes: all five in
    // an attribute value, `&`, `<` and `>` in a text.
    const auto reference_of = [in_attribute](char c) -> const char* {
        switch (c) {
            case '&':
                return "&amp;";
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '"':
                return in_attribute ? "&quot;" : nullptr;
            case '\'':
                return in_attribute ? "&apos;" : nullptr;
            case '\r':
                return "&#13;";
            default:
                return nullptr;
        }
    };
    // `run` marks the start of the stretch not yet written. For `a<b` the loop writes `a` and
    // `&lt;` and moves `run` to `b`, which the call after the loop writes.
    const char* run = value;
    for (const char* at = value; *at != '\0'; ++at) {
        // Every character that is written otherwise is below '@'.
        if (static_cast<unsigned char>(*at) >= '@') {
            continue;
        }
        const char* reference = reference_of(*at);
        // With entity processing off, the library leaves references in the text unresolved, so
        // escaping their `&` would double it; only carriage returns are replaced then.
        if (reference == nullptr || (!process_entities_ && *at != '\r')) {
            continue;
        }
        buffer(run, static_cast<std::size_t>(at - run));
        buffer(reference);
        run = at + 1;
    }
    buffer(run, std::strlen(run));
}

bool BufferedFilePrinter::VisitEnter(const tinyxml2::XMLDocument& document) {
    process_entities_ = document.ProcessEntities();
    if (document.HasBOM()) {
        // Written without start_node, so first_node_ stays true and the first node follows the
        // mark with no line break.
        buffer("\xEF\xBB\xBF", 3);
    }
    return true;
}

bool BufferedFilePrinter::VisitExit(const tinyxml2::XMLDocument& /*document*/) { return true; }

bool BufferedFilePrinter::VisitEnter(const tinyxml2::XMLElement& element,
                                     const tinyxml2::XMLAttribute* first_attribute) {
    start_node();
    buffer('<');
    buffer(element.Name());
    start_tag_open_ = true;
    ++depth_;
    for (const tinyxml2::XMLAttribute* attribute = first_attribute; attribute != nullptr;
         attribute = attribute->Next()) {
        buffer(' ');
        buffer(attribute->Name());
        buffer("=\"", 2);
        escaped(attribute->Value(), true);
        buffer('"');
    }
    return true;
}

bool BufferedFilePrinter::VisitExit(const tinyxml2::XMLElement& element) {
    // Lowered first, so that depth_ is the element's own level, the number that Visit stores in
    // text_depth_. For `<a><b>x</b></a>` the text sets 1 while depth_ is 2; leaving b brings
    // depth_ to 1, so `</b>` follows the text directly, text_depth_ returns to -1 and `</a>` gets
    // its own line.
    --depth_;
    if (start_tag_open_) {
        buffer("/>", 2);
    } else {
        if (text_depth_ < 0) {
            buffer('\n');
            indent(depth_);
        }
        buffer("</", 2);
        buffer(element.Name());
        buffer('>');
    }
    if (text_depth_ == depth_) {
        text_depth_ = -1;
    }
    if (depth_ == 0) {
        buffer('\n');
    }
    // After `/>` the flag is still set; left so, the next node would write a stray '>'.
    start_tag_open_ = false;
    return true;
}

bool BufferedFilePrinter::Visit(const tinyxml2::XMLText& text) {
    text_depth_ = depth_ - 1;
    close_start_tag();
    const char* value = text.Value();
    if (text.CData()) {
        // A CDATA section has no way to write a carriage return; none is
        // read into it.
        buffer("<![CDATA[", 9);
        buffer(value);
        buffer("]]>", 3);
        return true;
    }
    if (is_white_space_alone(value)) {
        char reference[8];
        const int length =
            std::snprintf(reference, sizeof reference, "&#%d;", static_cast<int>(*value));
        buffer(reference, static_cast<std::size_t>(length));
        // The rest is escaped as usual: two spaces come out as `&#32;` and a plain space.
        ++value;
    }
    escaped(value, false);
    return true;
}

void BufferedFilePrinter::markup(const char* open, const char* value, const char* close) {
    start_node();
    buffer(open);
    buffer(value);
    buffer(close);
}

bool BufferedFilePrinter::Visit(const tinyxml2::XMLComment& comment) {
    markup("<!--", comment.Value(), "-->");
    return true;
}

bool BufferedFilePrinter::Visit(const tinyxml2::XMLDeclaration& declaration) {
    markup("<?", declaration.Value(), "?>");
    return true;
}

bool BufferedFilePrinter::Visit(const tinyxml2::XMLUnknown& unknown) {
    markup("<!", unknown.Value(), ">");
    return true;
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
    // The first call used the argument list up, so it is started again for the real formatting.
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
        // The printer ends with this scope, so its destructor has run before commit(). That
        // destructor drops the result of its flush, hence the explicit call, whose error is copied
        // out while the printer still exists.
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
    // Print walks the tree and calls the printer's Visit overrides. The lambda may borrow
    // `document` because save_printed runs it before returning.
    return save_printed(
        file, [&document](tinyxml2::XMLPrinter& printer) { document.Print(&printer); }, reason);
}
