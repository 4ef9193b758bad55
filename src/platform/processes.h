// Running processes, for the single-instance test.
#pragma once
#include <string>

namespace qv {

// The file-name part of a program path (after the last "/").
std::string program_file_name(const std::string& program_path);

// How many running processes have an executable whose base name contains
// `name` as a substring. proc_root is "/proc" except in tests. Processes
// that cannot be read are skipped.
int count_processes_named(const std::string& name, const std::string& proc_root = "/proc");

}  // namespace qv
