#pragma once

#include <string>

// `text` with every control character written as \xHH, so that a file name
// that carries escape sequences cannot drive the terminal it is shown on.
// Every other byte passes unchanged: a name in UTF-8 or any other encoding
// reaches the terminal as it was given.
std::string Printable(const std::string& text);
