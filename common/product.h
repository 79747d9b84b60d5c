// The program's name as windows, message boxes and pictures show it.
#pragma once

constexpr const char* kProductName = "Korvid";
constexpr const char* kProductAddress = "korvid.example.org";
