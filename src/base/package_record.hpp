// Who the application is: its product name, version and identifier, and the package record. The
// values are the build's (cmake/package_record.cmake), which writes the same ones into the
// installed desktop entry and AppStream record, so that the program and its package never differ.
#pragma once

namespace kestrum::base {

extern const char* const kProductName;       // the window title and the Pictures folder's name
extern const char* const kProductVersion;    // shown by the page and the status commands
extern const char* const kApplicationIdentifier;  // names the per-user folders; never changes
extern const char* const kPackageName;
extern const char* const kPackageAuthors;
extern const char* const kPackageDescription;

}  // namespace kestrum::base
