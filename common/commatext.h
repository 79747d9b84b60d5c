// Lists of lines kept as one comma-separated text, the way marker comments
// are stored: items are separated by commas; an item holding a blank, a
// comma or a quote is written in double quotes, with quotes doubled.
#pragma once
#include <string>
#include <vector>

std::string toCommaText(const std::vector<std::string>& lines);
// Reads such a text; unquoted items also end at a blank.
std::vector<std::string> fromCommaText(const std::string& text);
