// Saving a project document: printed in TinyXML-2's indented form into a
// file that is replaced only by a complete one.
#ifndef QUORVEL_PROJECT_SAVE_DOCUMENT_H
#define QUORVEL_PROJECT_SAVE_DOCUMENT_H

#include <tinyxml2.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "replace/replace_file.h"

// Prints a document into a file as XMLDocument::SaveFile does, in its
// indented form, but through a large buffer of its own: the library's printer
// hands the C library every token on its own, which costs more than the rest
// of the printing. A carriage return in a text or an attribute value is
// written `&#13;`: the library writes it as it is, and reads it back as a
// line feed. A text of white space alone (which only references give) has
// its first character written as a reference too: the library reads no text
// of white space alone. The destructor writes out what is still buffered.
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

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* first_attribute) override;
    bool Visit(const tinyxml2::XMLText& text) override;

protected:
    void Write(const char* data, std::size_t size) override;
    void Putc(char c) override;
    // Formats the whole text, however long; a text that cannot be formatted
    // fails the printing, as a failed write does.
    void Print(const char* format, ...) override;

private:
    void buffer(const char* data, std::size_t size);
    void write_through(const char* data, std::size_t size);
    void fail(int error);

    std::FILE* file_;
    int error_ = 0;
    // Set while a tag with a carriage return in an attribute value, or a
    // text that is not CDATA and holds one or is white space alone, is
    // printed: the tokens looked through for what is written as a reference.
    bool in_values_ = false;
    // Set while a text of white space alone is printed, until its first
    // character is written as a reference.
    bool white_space_text_ = false;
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
