// The product version shown by the page and the status commands.
namespace kestrum::base {
extern const char* const kProductVersion;
const char* const kProductVersion = "1.0.4";
}  // namespace kestrum::base
