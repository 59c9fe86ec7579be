// Benchmarks of a merge at many sizes, beside the floors it is measured
// against:
//   IdealFloor   TinyXML-2 loads both files and prints both into one file,
//                synced to the disk (the durable ideal floor)
//   BufferedFloor  the same, printed through a buffer of 64 KiB, as quorvel
//                prints (the buffered floor)
//   DesignFloor  load both, deep-copy both sets into a new document, save it
//   WholeRun     load_source_outfits (both loads and lookups) and
//                build_output_project with its warnings, into a new output
//                file, as a first merge runs
//   WholeRunWithoutWarnings  the same without the warnings: the difference
//                is what the warnings cost in a run
//   Load, Find, Merge, Build   the stages of a run on their own (Load as
//                load_source_outfits loads, osp_2 on a thread of its own)
//   MergeAndWarn  the merge, which reads what the warnings need in its
//                pass, and the warnings worked out: less Merge, their cost
// Each reports its time per slider of the two outfits, and the minimum of
// its repetitions beside their mean and median: the least disturbed by a
// shared machine. Peak memory is measured on whole processes (bench/run.sh).
//
//   quorvel_benchmark --data=FOLDER [--sliders=N,...] [benchmark options]
// FOLDER holds sliders-N-1.osp and sliders-N-2.osp for each N (see
// scripts/generate-project.sh and bench/run.sh); outfits are named "Outfit 1" and
// "Outfit 2".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "buffered_printer.h"
#include "project/merge.h"
#include "project/merge_warnings.h"
#include "project/output_project.h"
#include "project/project_document.h"

namespace {

std::string data_folder;

std::string input_path(int sliders, int input_number) {
    return data_folder + "/sliders-" + std::to_string(sliders) + "-" +
           std::to_string(input_number) + ".osp";
}

std::string output_path(int sliders) {
    return data_folder + "/merged-" + std::to_string(sliders) + ".osp";
}

using Document = tinyxml2::XMLDocument;

void load_or_skip(Document& document, const std::string& path, benchmark::State& state) {
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
        state.SkipWithError(("cannot load " + path).c_str());
    }
}

const tinyxml2::XMLElement* outfit_of(const Document& document) {
    return document.FirstChildElement("SliderSetInfo")->FirstChildElement("SliderSet");
}

// The two input documents of a size, loaded as the tool loads them.
struct Inputs {
    Document first{true, tinyxml2::PRESERVE_WHITESPACE};
    Document second{true, tinyxml2::PRESERVE_WHITESPACE};

    Inputs(int sliders, benchmark::State& state) {
        load_or_skip(first, input_path(sliders, 1), state);
        load_or_skip(second, input_path(sliders, 2), state);
    }
};

// Time per slider of both outfits.
void report(benchmark::State& state) {
    double sliders = 2.0 * static_cast<double>(state.range(0));
    state.counters["per_slider"] = benchmark::Counter(
        sliders, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs `one_run` as the timed iterations.
void measure(benchmark::State& state, const std::function<void()>& one_run) {
    for (auto _ : state) {
        one_run();
    }
    report(state);
}

// Writes the output of `sliders` with `write`, synced (durable, as
// quorvel's save is); a file that cannot be written ends the benchmark
// with the error.
void write_synced(benchmark::State& state, int sliders,
                  const std::function<void(std::FILE*)>& write) {
    std::FILE* file = std::fopen(output_path(sliders).c_str(), "w");
    if (file == nullptr) {
        state.SkipWithError("the output cannot be made");
        return;
    }
    write(file);
    const bool written =
        std::ferror(file) == 0 && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written) {
        state.SkipWithError("the output cannot be written");
    }
}

void IdealFloor(benchmark::State& state) {
    const int sliders = static_cast<int>(state.range(0));
    measure(state, [&] {
        Inputs inputs(sliders, state);
        write_synced(state, sliders, [&](std::FILE* file) {
            inputs.first.SaveFile(file);
            inputs.second.SaveFile(file);
        });
    });
}

void BufferedFloor(benchmark::State& state) {
    const int sliders = static_cast<int>(state.range(0));
    measure(state, [&] {
        Inputs inputs(sliders, state);
        write_synced(state, sliders, [&](std::FILE* file) {
            for (const Document* document : {&inputs.first, &inputs.second}) {
                BufferedPrinter printer(file);
                document->Print(&printer);
            }
        });
    });
}

void DesignFloor(benchmark::State& state) {
    const int sliders = static_cast<int>(state.range(0));
    measure(state, [&] {
        Inputs inputs(sliders, state);
        Document output(true, tinyxml2::PRESERVE_WHITESPACE);
        tinyxml2::XMLElement* root = output.NewElement("SliderSetInfo");
        output.InsertEndChild(root);
        root->InsertEndChild(outfit_of(inputs.first)->DeepClone(&output));
        root->InsertEndChild(outfit_of(inputs.second)->DeepClone(&output));
        output.SaveFile(output_path(sliders).c_str());
    });
}

// The paths of a size's run, owned here for as long as its settings are used.
struct RunPaths {
    explicit RunPaths(int sliders)
        : osp_1(input_path(sliders, 1)),
          osp_2(input_path(sliders, 2)),
          output(output_path(sliders)) {}

    RunSettings settings() const {
        return RunSettings{osp_1.c_str(),  "Outfit 1", osp_2.c_str(),    "Outfit 2", "merged.nif",
                           output.c_str(), "Merged",   "meshes\\merged", "merged",   "Merged"};
    }

    std::string osp_1, osp_2, output;
};

// A first merge, into a new file, with the warnings or without them.
void whole_run(benchmark::State& state, bool with_warnings) {
    const RunPaths paths(static_cast<int>(state.range(0)));
    const RunSettings settings = paths.settings();
    measure(state, [&] {
        // The run before wrote this file; removing it takes a fraction of a
        // per cent of a run.
        std::remove(paths.output.c_str());
        SourceOutfits sources;
        Failure failure;
        if (!load_source_outfits(sources, settings, failure)) {
            state.SkipWithError("cannot load the inputs");
            return;
        }
        const MergedOutfit merged = merge_outfits(*sources.set_1, *sources.set_2);
        build_output_project(merged, settings, {}, failure);
        if (with_warnings) {
            benchmark::DoNotOptimize(merge_warnings(merged));
        }
    });
}

void WholeRun(benchmark::State& state) { whole_run(state, true); }

// What the warnings cost within a whole run: WholeRun less this.
void WholeRunWithoutWarnings(benchmark::State& state) { whole_run(state, false); }

// Both loads as a run makes them, osp_2's on a thread of its own, and the
// lookups of the outfits.
void Load(benchmark::State& state) {
    const RunPaths paths(static_cast<int>(state.range(0)));
    const RunSettings settings = paths.settings();
    for (auto _ : state) {
        SourceOutfits sources;
        Failure failure;
        if (!load_source_outfits(sources, settings, failure)) {
            state.SkipWithError("cannot load the inputs");
            return;
        }
        benchmark::DoNotOptimize(sources);
    }
    report(state);
}

void Find(benchmark::State& state) {
    const int sliders = static_cast<int>(state.range(0));
    Inputs inputs(sliders, state);
    for (auto _ : state) {
        Failure failure;
        benchmark::DoNotOptimize(find_outfit(inputs.first, "Outfit 1", failure));
        benchmark::DoNotOptimize(find_outfit(inputs.second, "Outfit 2", failure));
    }
    report(state);
}

// The merge of both outfits into a new document, with the warnings worked
// out, or without.
void merge_both(benchmark::State& state, bool with_warnings) {
    const int sliders = static_cast<int>(state.range(0));
    Inputs inputs(sliders, state);
    for (auto _ : state) {
        const MergedOutfit merge =
            merge_outfits(*outfit_of(inputs.first), *outfit_of(inputs.second));
        if (with_warnings) {
            benchmark::DoNotOptimize(merge_warnings(merge));
        }
    }
    report(state);
}

void Merge(benchmark::State& state) { merge_both(state, false); }

void MergeAndWarn(benchmark::State& state) { merge_both(state, true); }

void Build(benchmark::State& state) {
    const int sliders = static_cast<int>(state.range(0));
    const RunPaths paths(sliders);
    const RunSettings settings = paths.settings();
    Inputs inputs(sliders, state);
    for (auto _ : state) {
        std::remove(paths.output.c_str());
        Failure failure;
        build_output_project(merge_outfits(*outfit_of(inputs.first), *outfit_of(inputs.second)),
                             settings, {}, failure);
    }
    report(state);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes = {1000, 3000, 10000, 30000, 100000, 300000};
    std::vector<char*> passed_on;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data=", 7) == 0) {
            data_folder = argv[i] + 7;
        } else if (std::strncmp(argv[i], "--sliders=", 10) == 0) {
            sizes.clear();
            for (char* size = std::strtok(argv[i] + 10, ","); size != nullptr;
                 size = std::strtok(nullptr, ",")) {
                sizes.push_back(std::atol(size));
            }
        } else {
            passed_on.push_back(argv[i]);
        }
    }
    if (data_folder.empty()) {
        std::fprintf(stderr, "usage: %s --data=FOLDER [--sliders=N,...] [benchmark options]\n",
                     argv[0]);
        return 2;
    }
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"IdealFloor", IdealFloor},
        {"BufferedFloor", BufferedFloor},
        {"DesignFloor", DesignFloor},
        {"WholeRun", WholeRun},
        {"WholeRunWithoutWarnings", WholeRunWithoutWarnings},
        {"Load", Load},
        {"Find", Find},
        {"Merge", Merge},
        {"MergeAndWarn", MergeAndWarn},
        {"Build", Build}};
    for (long size : sizes) {
        for (const auto& [name, function] : benchmarks) {
            benchmark::RegisterBenchmark(name, function)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MeasureProcessCPUTime()
                ->ComputeStatistics("min", [](const std::vector<double>& times) {
                    return *std::min_element(times.begin(), times.end());
                });
        }
    }
    int passed_count = static_cast<int>(passed_on.size());
    benchmark::Initialize(&passed_count, passed_on.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
