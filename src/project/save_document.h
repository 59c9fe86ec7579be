// Saving a project document: printed in TinyXML-2's indented form into a
// file that is replaced only by a complete one.
#ifndef QUORVEL_PROJECT_SAVE_DOCUMENT_H
#define QUORVEL_PROJECT_SAVE_DOCUMENT_H

#include <tinyxml2.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "replace/replace_file.h"

// Prints a document into a file as XMLDocument::SaveFile does, in its
// indented form, byte for byte, but through a large buffer of its own and
// without the library's printing, which hands every token on its own to a
// virtual call and the C library. A carriage return in a text or an
// attribute value is written `&#13;`: the library writes it as it is, and
// reads it back as a line feed. A text of white space alone (which only
// references give) has its first character written as a reference too: the
// library reads no text of white space alone. The destructor writes out what
// is still buffered.
class BufferedFilePrinter : public tinyxml2::XMLPrinter {
public:
    explicit BufferedFilePrinter(std::FILE* file) : file_(file) {}
    ~BufferedFilePrinter() override { flush(); }
    BufferedFilePrinter(const BufferedFilePrinter&) = delete;
    BufferedFilePrinter& operator=(const BufferedFilePrinter&) = delete;

    // Hands what is buffered to the C library.
    // @return false when a write or a formatting failed, now or before.
    bool flush();

    // The error number (errno) of the first failure, 0 where none failed.
    [[nodiscard]] int error() const { return error_; }

    bool VisitEnter(const tinyxml2::XMLDocument& document) override;
    bool VisitExit(const tinyxml2::XMLDocument& document) override;
    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* first_attribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLText& text) override;
    bool Visit(const tinyxml2::XMLComment& comment) override;
    bool Visit(const tinyxml2::XMLDeclaration& declaration) override;
    bool Visit(const tinyxml2::XMLUnknown& unknown) override;

protected:
    // The library's own entry points, for a caller that prints through them.
    void Write(const char* data, std::size_t size) override;
    void Putc(char c) override;
    // Formats the whole text, however long; a text that cannot be formatted
    // fails the printing, as a failed write does.
    void Print(const char* format, ...) override;

private:
    void buffer(const char* data, std::size_t size);
    void buffer(const char* text) { buffer(text, std::strlen(text)); }
    void buffer(char c);
    void write_through(const char* data, std::size_t size);
    void fail(int error);
    // The library's steps: the start tag closed where a child follows it,
    // and the line and indentation before a node outside a text.
    void close_start_tag();
    void start_node();
    void indent(int depth);
    // A comment, a declaration or an unknown tag: `value` as it stands,
    // between `open` and `close`, on a line of its own.
    void markup(const char* open, const char* value, const char* close);
    // `value` with references for what the library escapes in an attribute
    // value (`in_attribute`) or in a text, and for carriage returns.
    void escaped(const char* value, bool in_attribute);

    std::FILE* file_;
    int error_ = 0;
    // The library's printing state: whether no node was printed yet, how
    // deep the elements open are, the depth of the element whose text was
    // printed (-1 outside a text, where each node goes on a line of its
    // own), and whether the last start tag awaits its '>'.
    bool first_node_ = true;
    int depth_ = 0;
    int text_depth_ = -1;
    bool start_tag_open_ = false;
    bool process_entities_ = true;
    std::size_t used_ = 0;
    char pending_[1 << 16]{};
};

// Writes through `file`, which has not made its stream yet, what `print`
// hands the buffered printer it is given, and the file either holds all of
// it or is as it was. Every save prints through here, so that each prints
// its text alike.
// @return true when the whole print is in place; false, with `reason` set to
// why in the system's words, when it is not.
bool save_printed(ReplacementFile& file, const std::function<void(tinyxml2::XMLPrinter&)>& print,
                  std::string& reason);

// Writes `document` through `file` (save_printed): the bytes of
// XMLDocument::SaveFile but for carriage returns in texts and values and
// texts of white space alone (BufferedFilePrinter).
bool save_document(const tinyxml2::XMLDocument& document, ReplacementFile& file,
                   std::string& reason);

#endif  // QUORVEL_PROJECT_SAVE_DOCUMENT_H
