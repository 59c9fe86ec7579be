// nifly's check of a merged mesh (nifcheck, beside the repository at
// QUORVEL_NIFCHECK, a Linux program built from nifly: its README says what
// it checks), for the tests of merges; where it is absent they say so and
// go on.
#ifndef QUORVEL_TESTS_MESH_NIFLY_CHECK_H
#define QUORVEL_TESTS_MESH_NIFLY_CHECK_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace nifly_check {

// Runs nifcheck on the files `merged`, `first` and `second`.
// @return why it cannot run, or empty, with its output and status.
inline std::string run(const std::string& merged, const std::string& first,
                       const std::string& second, std::string& output, int& status) {
#ifdef _WIN32
    (void)merged, (void)first, (void)second, (void)output, (void)status;
    return "nifcheck is a Linux program";
#else
    std::error_code error;
    if (!std::filesystem::is_regular_file(QUORVEL_NIFCHECK, error)) {
        return "no nifcheck at " QUORVEL_NIFCHECK ": it is kept beside the repository";
    }
    const std::string command =
        "timeout 60 '" QUORVEL_NIFCHECK "' '" + merged + "' '" + first + "' '" + second + "' 2>&1";
    // The command names the checker and the test's own files alone.
    std::FILE* pipe = popen(command.c_str(), "r");  // NOLINT(cert-env33-c)
    if (pipe == nullptr) {
        return "nifcheck cannot be started";
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, read);
    }
    const int result = pclose(pipe);
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return {};
#endif
}

// Writes the bytes of the merge and of its two meshes into `folder` and
// checks them with nifcheck, where it is there.
inline void expect_accepts(const std::filesystem::path& folder, const std::string& merged,
                           const std::string& first, const std::string& second) {
    const std::string merged_path = (folder / "merged.nif").string();
    const std::string first_path = (folder / "first.nif").string();
    const std::string second_path = (folder / "second.nif").string();
    test_support::write_file(merged_path, merged);
    test_support::write_file(first_path, first);
    test_support::write_file(second_path, second);
    std::string output;
    int status = 0;
    const std::string why_not = run(merged_path, first_path, second_path, output, status);
    if (!why_not.empty()) {
        std::printf("not checked with nifly: %s\n", why_not.c_str());
        return;
    }
    EXPECT_EQ(status, 0) << output;
}

}  // namespace nifly_check

#endif  // QUORVEL_TESTS_MESH_NIFLY_CHECK_H
