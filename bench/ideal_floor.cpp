// The floors that a merge is measured against, as a program of its own:
// TinyXML-2 loads project files and prints each into one output file, with
// no copy, and the file is synced to the disk, as quorvel's save syncs its
// own (the durable ideal floor). The library's printer hands the C library
// every token on its own; with --buffered the same bytes go through a
// 64 KiB buffer, as quorvel's printer writes them (the buffered floor).
// Timed beside quorvel by run.sh and compare.sh.
//
//   quorvel_ideal_floor [--buffered] INPUT... OUTPUT
// A merge into an existing project loads three files: both inputs and the
// project, and the floor of it loads and prints the three.
#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "buffered_printer.h"

int main(int argc, char** argv) {
    const bool buffered = argc > 1 && std::strcmp(argv[1], "--buffered") == 0;
    const int first_input = buffered ? 2 : 1;
    if (argc - first_input < 2) {
        std::fprintf(stderr, "usage: %s [--buffered] INPUT... OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<std::unique_ptr<tinyxml2::XMLDocument>> documents;
    for (int input = first_input; input < argc - 1; ++input) {
        documents.push_back(
            std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE));
        if (documents.back()->LoadFile(argv[input]) != tinyxml2::XML_SUCCESS) {
            return 1;
        }
    }
    std::FILE* output = std::fopen(argv[argc - 1], "w");
    if (output == nullptr) {
        return 1;
    }
    bool printed = true;
    if (buffered) {
        // One printer a document, as SaveFile makes one.
        for (const auto& document : documents) {
            const auto printer = std::make_unique<BufferedPrinter>(output);
            document->Print(printer.get());
            printed = printer->flush() && printed;
        }
    } else {
        for (const auto& document : documents) {
            document->SaveFile(output);
        }
    }
    const bool synced = std::fflush(output) == 0 && fsync(fileno(output)) == 0;
    return std::fclose(output) == 0 && synced && printed ? 0 : 1;
}
