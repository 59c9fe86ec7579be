// The floor that a merge is measured against, as a program of its own:
// TinyXML-2 loads two project files and prints both into one output file,
// with no copy, and the file is synced to the disk, as quorvel's save syncs
// its own (the durable ideal floor). Timed beside quorvel by run.sh.
//
//   quorvel_ideal_floor OSP_1 OSP_2 OUTPUT
#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OSP_1 OSP_2 OUTPUT\n", argv[0]);
        return 2;
    }
    tinyxml2::XMLDocument first(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLDocument second(true, tinyxml2::PRESERVE_WHITESPACE);
    if (first.LoadFile(argv[1]) != tinyxml2::XML_SUCCESS ||
        second.LoadFile(argv[2]) != tinyxml2::XML_SUCCESS) {
        return 1;
    }
    std::FILE* output = std::fopen(argv[3], "w");
    if (output == nullptr) {
        return 1;
    }
    first.SaveFile(output);
    second.SaveFile(output);
    const bool synced = std::fflush(output) == 0 && fsync(fileno(output)) == 0;
    return std::fclose(output) == 0 && synced ? 0 : 1;
}
