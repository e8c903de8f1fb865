// The CSV text of report tables: fields joined by "," and each row ended by one line feed; a
// field holding a line feed, carriage return, double quote or comma is quoted with its quotes
// doubled, any other field (blanks, tabs, semicolons) written as it is. Every CSV file starts
// with the UTF-8 byte order mark.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestrum::base {

std::string csv_escape_report_field(std::string_view field);
std::string csv_report_row(std::span<const std::string> cells);
// EF BB BF, then the text.
std::string prepend_utf8_bom(std::string_view csv_text);

}  // namespace kestrum::base
