// Printing a project document into a replacement file.
#include "save_document.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "replace_file.h"

bool BufferedFilePrinter::flush() {
    write_through(pending_, used_);
    used_ = 0;
    return !failed_;
}

void BufferedFilePrinter::write_through(const char* data, std::size_t size) {
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        failed_ = true;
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
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    if (length <= 0) {
        return;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    Write(text.data(), static_cast<std::size_t>(length));
}

bool save_document(tinyxml2::XMLDocument& document, const char* path) {
    ReplacementFile file(path);
    if (file.stream() == nullptr) {
        return false;
    }
    bool printed = false;
    {
        BufferedFilePrinter printer(file.stream());
        document.Print(&printer);
        printed = printer.flush();
    }
    return printed && file.commit();
}
