// Printing a project document into a replacement file.
#include "save_document.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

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

void BufferedFilePrinter::Write(const char* data, std::size_t size) {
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

void BufferedFilePrinter::Putc(char c) { Write(&c, 1); }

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
