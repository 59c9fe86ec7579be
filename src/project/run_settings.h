// The settings of a run, as the command line gives them.
#ifndef QUORVEL_PROJECT_RUN_SETTINGS_H
#define QUORVEL_PROJECT_RUN_SETTINGS_H

// The ten positional arguments of a run, borrowed from the argument vector
// and used byte for byte.
struct RunSettings {
    const char* osp_1;
    const char* outfit_1;
    const char* osp_2;
    const char* outfit_2;
    const char* source_file;
    const char* output_file;
    const char* data_folder;
    const char* output_path;
    const char* output_name;
    const char* display_name;
};

#endif  // QUORVEL_PROJECT_RUN_SETTINGS_H
