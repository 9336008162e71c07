// Zip archives for the tests, written with python3's zipfile (no zip program
// needed).
#pragma once
#include <string>
#include <vector>

// Writes zip with each file stored under its base name, in the given order.
// 1 on success.
int make_zip(const std::string &zip, const std::vector<std::string> &files);
