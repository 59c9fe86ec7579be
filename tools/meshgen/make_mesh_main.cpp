// Writes a skinned NIF file made from numbers, and the slider data file of
// its shapes, or the meshes and data files of the examples:
//
//   quorvel_make_mesh [--skyrim] [--root NAME] [--bone NAME]... [--texture PATH]...
//                     [--body-parts N,N...] --shape NAME=tube|grid:COLUMNSxROWS...
//                     [--slider NAME... --osd FILE.osd] FILE.nif
//   quorvel_make_mesh --examples FOLDER
//
// Skyrim Special Edition unless --skyrim. Every shape is skinned to every
// bone, spread evenly up the height of 100 units that each shape has, has
// every texture and a partition for each body part (32 unless given); the
// shapes stand side by side, 40 units apart. Each --slider NAME gives every
// shape a data named the shape's name and NAME, which moves a band of its
// own of the shape's height outward. --examples writes the examples' meshes
// and data files into FOLDER/ShapeData/ (examples/BodySlide in the sources).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "meshgen/examples.h"
#include "meshgen/make_nif.h"
#include "meshgen/mesh_recipe.h"
#include "meshgen/osd_file.h"

namespace {

constexpr float shape_height = 100;
constexpr float shape_spacing = 40;
constexpr float tube_radius = 10;
constexpr float grid_width = 30;

const char* const usage =
    "usage: quorvel_make_mesh [--skyrim] [--root NAME] [--bone NAME]... [--texture PATH]...\n"
    "                         [--body-parts N,N...] --shape NAME=tube|grid:COLUMNSxROWS...\n"
    "                         [--slider NAME... --osd FILE.osd] FILE.nif\n"
    "       quorvel_make_mesh --examples FOLDER\n";

// What the command line asks for.
struct Request {
    MeshRecipe mesh;
    std::vector<std::string> textures;
    std::vector<std::uint16_t> body_parts{32};
    std::vector<std::string> sliders;
    std::string osd;
    std::string nif;
    std::string examples;
};

// Says `why` the program stops.
// @return false, for the caller to return.
bool fail(const std::string& why) {
    std::fprintf(stderr, "quorvel_make_mesh: %s\n", why.c_str());
    return false;
}

// The whole number that `text` is, where it is one of at most `largest`.
bool read_number(const std::string& text, unsigned long largest, unsigned long& number) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9) {
        return false;
    }
    number = std::strtoul(text.c_str(), nullptr, 10);
    return number <= largest;
}

// NAME=tube:COLUMNSxROWS or NAME=grid:COLUMNSxROWS.
bool read_shape(const std::string& text, ShapeRecipe& shape) {
    const std::size_t equals = text.rfind('=');
    const std::size_t colon = text.find(':', equals == std::string::npos ? 0 : equals);
    const std::size_t times = text.find('x', colon == std::string::npos ? 0 : colon);
    if (equals == std::string::npos || colon == std::string::npos || times == std::string::npos) {
        return false;
    }
    const std::string kind = text.substr(equals + 1, colon - equals - 1);
    unsigned long columns = 0;
    unsigned long rows = 0;
    if ((kind != "tube" && kind != "grid") ||
        !read_number(text.substr(colon + 1, times - colon - 1), 0xFFFF, columns) ||
        !read_number(text.substr(times + 1), 0xFFFF, rows)) {
        return false;
    }
    shape.name = text.substr(0, equals);
    shape.surface = kind == "tube" ? SurfaceKind::tube : SurfaceKind::grid;
    shape.columns = static_cast<std::uint16_t>(columns);
    shape.rows = static_cast<std::uint16_t>(rows);
    shape.width = kind == "tube" ? tube_radius : grid_width;
    shape.height = shape_height;
    return true;
}

// N,N...: the body parts of every shape.
bool read_body_parts(const std::string& text, std::vector<std::uint16_t>& body_parts) {
    body_parts.clear();
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        unsigned long part = 0;
        if (!read_number(text.substr(from, comma - from), 0xFFFF, part)) {
            return false;
        }
        body_parts.push_back(static_cast<std::uint16_t>(part));
        from = comma + 1;
    }
    return true;
}

// The option `option` and its value `value`.
bool read_option(const std::string& option, const std::string& value, Request& request) {
    if (option == "--root") {
        request.mesh.root_name = value;
    } else if (option == "--bone") {
        request.mesh.bones.push_back({value, {}});
    } else if (option == "--texture") {
        request.textures.push_back(value);
    } else if (option == "--body-parts") {
        if (!read_body_parts(value, request.body_parts)) {
            return fail("--body-parts takes numbers of 0 to 65535, split by commas");
        }
    } else if (option == "--shape") {
        ShapeRecipe shape;
        if (!read_shape(value, shape)) {
            return fail("--shape takes NAME=tube:COLUMNSxROWS or NAME=grid:COLUMNSxROWS");
        }
        request.mesh.shapes.push_back(shape);
    } else if (option == "--slider") {
        request.sliders.push_back(value);
    } else if (option == "--osd") {
        request.osd = value;
    } else if (option == "--examples") {
        request.examples = value;
    } else {
        return fail("no option " + option);
    }
    return true;
}

// Reads the command line into `request`.
// @return false, having said why, where it cannot be read.
bool read_request(int argc, char** argv, Request& request) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--skyrim") {
            request.mesh.game = MeshGame::skyrim;
        } else if (option.rfind("--", 0) != 0) {
            if (!request.nif.empty() || i + 1 != argc) {
                return fail("one FILE.nif, last");
            }
            request.nif = option;
        } else if (i + 1 == argc) {
            return fail(option + " needs a value");
        } else if (!read_option(option, argv[++i], request)) {
            return false;
        }
    }
    if (request.examples.empty() == request.nif.empty() ||
        request.sliders.empty() != request.osd.empty()) {
        return fail("a FILE.nif or --examples FOLDER, and --osd with --slider\n" +
                    std::string(usage));
    }
    return true;
}

// Spreads the bones up the shapes' height and gives every shape the
// request's bones, textures, body parts and a place of its own.
void complete(Request& request) {
    std::vector<BoneRecipe>& bones = request.mesh.bones;
    if (bones.empty()) {
        bones.push_back({"Bone", {}});
    }
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const float up =
            bones.size() == 1 ? 0.5F : static_cast<float>(i) / static_cast<float>(bones.size() - 1);
        bones[i].position = {0, 0, up * shape_height};
    }
    for (std::size_t i = 0; i < request.mesh.shapes.size(); ++i) {
        ShapeRecipe& shape = request.mesh.shapes[i];
        shape.base = {static_cast<float>(i) * shape_spacing, 0, 0};
        for (const BoneRecipe& bone : bones) {
            shape.bones.push_back(bone.name);
        }
        shape.textures = request.textures;
        shape.body_parts = request.body_parts;
    }
}

// The data of each slider asked for, for each shape: the i-th of n sliders
// moves the i-th of n bands of the height.
std::vector<SliderData> slider_data(const Request& request) {
    std::vector<SliderData> data;
    const auto bands = static_cast<float>(request.sliders.size());
    for (std::size_t i = 0; i < request.sliders.size(); ++i) {
        const float from = static_cast<float>(i) / bands;
        const float to = static_cast<float>(i + 1) / bands;
        std::transform(request.mesh.shapes.begin(), request.mesh.shapes.end(),
                       std::back_inserter(data), [&](const ShapeRecipe& shape) {
                           return SliderData{shape.name + request.sliders[i],
                                             shape.name,
                                             from,
                                             to,
                                             Movement::outward,
                                             {1, 0, 0},
                                             {}};
                       });
    }
    return data;
}

// Writes `bytes` into the file `path`, every write and the close checked.
bool write_file(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return fail("cannot write " + path + ": " + std::strerror(errno));
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed ? true : fail("cannot write " + path);
}

// Writes example_files() under `folder`, making the folders they need.
bool write_examples(const std::string& folder) {
    for (const ExampleFile& file : example_files()) {
        const std::filesystem::path path = std::filesystem::path(folder) / file.path;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            return fail("cannot make " + path.parent_path().string() + ": " + error.message());
        }
        if (!write_file(path.string(), file.bytes)) {
            return false;
        }
    }
    return true;
}

// Does what the command line asks.
// @return whether every file asked for was written.
bool run(int argc, char** argv) {
    Request request;
    if (!read_request(argc, argv, request)) {
        return false;
    }
    if (!request.examples.empty()) {
        return write_examples(request.examples);
    }
    complete(request);
    const std::vector<SliderData> data = slider_data(request);
    std::string problem = recipe_problem(request.mesh);
    if (problem.empty()) {
        problem = slider_data_problem(request.mesh, data);
    }
    if (!problem.empty()) {
        return fail(problem);
    }
    return write_file(request.nif, make_nif(request.mesh)) &&
           (request.osd.empty() || write_file(request.osd, make_osd(request.mesh, data)));
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv) ? 0 : 1; }
