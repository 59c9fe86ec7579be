// Saving a project document: printed in TinyXML-2's indented form into a
// file that is replaced only by a complete one.
#ifndef QUORVEL_PROJECT_SAVE_DOCUMENT_H
#define QUORVEL_PROJECT_SAVE_DOCUMENT_H

#include <tinyxml2.h>

#include <cstddef>
#include <cstdio>

// Prints a document into a file as XMLDocument::SaveFile does, in its
// indented form, but through a large buffer of its own: the library's printer
// hands the C library every token on its own, which costs more than the rest
// of the printing. The destructor writes out what is still buffered.
class BufferedFilePrinter : public tinyxml2::XMLPrinter {
public:
    explicit BufferedFilePrinter(std::FILE* file) : file_(file) {}
    ~BufferedFilePrinter() override { flush(); }
    BufferedFilePrinter(const BufferedFilePrinter&) = delete;
    BufferedFilePrinter& operator=(const BufferedFilePrinter&) = delete;

    // Hands what is buffered to the C library.
    // @return false when a write failed, now or before.
    bool flush();

protected:
    void Write(const char* data, std::size_t size) override;
    void Putc(char c) override;
    // Formats the whole text, however long.
    void Print(const char* format, ...) override;

private:
    void write_through(const char* data, std::size_t size);

    std::FILE* file_;
    bool failed_ = false;
    std::size_t used_ = 0;
    char pending_[1 << 16]{};
};

// Writes `document` to `path` through a ReplacementFile and the buffered
// printer: the bytes of XMLDocument::SaveFile, and the file either holds all
// of them or is as it was.
// @return true when the whole document is in place.
bool save_document(tinyxml2::XMLDocument& document, const char* path);

#endif  // QUORVEL_PROJECT_SAVE_DOCUMENT_H
