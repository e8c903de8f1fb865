# Who the application is, held once: the program (src/base/package_record.cpp), the desktop entry
# and the AppStream record of the install (packaging/*.in) are all written from these values.
set(KESTRUM_PRODUCT_NAME "KESTRUM Studio")
set(KESTRUM_VERSION "1.0.4")
set(KESTRUM_RELEASE_DATE "2026-12-27")
# Names the per-user folders (recipes, projects, references live under it): it never changes.
set(KESTRUM_IDENTIFIER "com.kestrum.studio")
set(KESTRUM_PACKAGE_NAME "kestrum-studio")
set(KESTRUM_PACKAGE_AUTHORS "KESTRUM")
set(KESTRUM_PACKAGE_DESCRIPTION "Cross-platform visual inspection studio")
