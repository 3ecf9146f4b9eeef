#pragma once

#include <string>

// printf into a string: the activities build their file names from numbered patterns.
std::string formatText(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
