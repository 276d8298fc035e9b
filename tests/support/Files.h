// Reading and writing whole files in tests.
#pragma once

#include <string>

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& Path);
// Replaces the file's contents with Bytes, making the folders above it.
void WriteFile(const std::string& Path, const std::string& Bytes);
// Whether anything, a dangling symbolic link included, is at Path.
bool FileExists(const std::string& Path);
