// Folder names as a case-insensitive file system compares them: each code point mapped to
// upper case by the C library's simple mapping in the "C.UTF-8" locale. A recipe folder is
// named so that it stays distinct when the library is copied to such a system (Windows, a
// FAT or exFAT drive), even though ext4 tells the names apart.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::application {

// The comparison key of a name: equal keys collide on a case-insensitive system. Bytes that
// are not UTF-8 stand for U+FFFD.
std::u32string folder_name_case_key(std::string_view name);

}  // namespace kestrum::application
