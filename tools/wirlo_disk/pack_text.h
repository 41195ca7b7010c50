// pack_text.h -- a text member of pack: the maker's UTF-8 as the reader's Windows-1250
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Utf8Stop;

// A text member written in UTF-8 becomes the Windows-1250 the reader shows; one that is no
// UTF-8 is taken to be Windows-1250 already and stays as it is. A byte order mark an editor
// put first is dropped. False, with FILE:LINE:COLUMN and the character in *error (printable:
// control characters escaped) and the place in *stop (may be null), when a character has no
// Windows-1250 form; *data is then unchanged.
bool pack_text_convert(const std::string& file, std::vector<std::uint8_t>* data, std::string* error,
                       Utf8Stop* stop = nullptr);
