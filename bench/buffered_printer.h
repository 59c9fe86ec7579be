// The buffered floor's printer: XMLPrinter's bytes, unchanged, through a
// buffer of 64 KiB, as quorvel's own printer hands them to the C library.
#ifndef QUORVEL_BENCH_BUFFERED_PRINTER_H
#define QUORVEL_BENCH_BUFFERED_PRINTER_H

#include <tinyxml2.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

// XMLPrinter's bytes through a buffer of 64 KiB, a write a full buffer.
class BufferedPrinter : public tinyxml2::XMLPrinter {
public:
    explicit BufferedPrinter(std::FILE* file) : file_(file) {}
    ~BufferedPrinter() override { flush(); }
    BufferedPrinter(const BufferedPrinter&) = delete;
    BufferedPrinter& operator=(const BufferedPrinter&) = delete;

    // @return false where a write failed, now or before.
    bool flush() {
        if (used_ > 0 && std::fwrite(pending_, 1, used_, file_) != used_) {
            failed_ = true;
        }
        used_ = 0;
        return !failed_;
    }

protected:
    void Write(const char* data, std::size_t size) override {
        if (size > sizeof pending_ - used_) {
            flush();
            if (size > sizeof pending_) {
                failed_ = failed_ || std::fwrite(data, 1, size, file_) != size;
                return;
            }
        }
        std::memcpy(pending_ + used_, data, size);
        used_ += size;
    }
    void Putc(char c) override {
        if (used_ == sizeof pending_) {
            flush();
        }
        pending_[used_++] = c;
    }

private:
    std::FILE* file_;
    bool failed_ = false;
    std::size_t used_ = 0;
    char pending_[1 << 16]{};
};

#endif  // QUORVEL_BENCH_BUFFERED_PRINTER_H
