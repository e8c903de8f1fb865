// The record's values come from the build, as compile definitions of this file alone.
#include "base/package_record.hpp"

namespace kestrum::base {

const char* const kProductName = KESTRUM_PRODUCT_NAME;
const char* const kProductVersion = KESTRUM_VERSION;
const char* const kApplicationIdentifier = KESTRUM_IDENTIFIER;
const char* const kPackageName = KESTRUM_PACKAGE_NAME;
const char* const kPackageAuthors = KESTRUM_PACKAGE_AUTHORS;
const char* const kPackageDescription = KESTRUM_PACKAGE_DESCRIPTION;

}  // namespace kestrum::base
