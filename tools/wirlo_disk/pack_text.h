// pack_text.h -- a text member of pack: the maker's UTF-8 as the reader's Windows-1250
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Utf8Stop;

// A text member written in UTF-8 becomes the Windows-1250 the reader shows; one that is no
// UTF-8 is taken to be Windows-1250 already and stays as it is. A byte order mark an editor
// put first is dropped. False when characters have no Windows-1250 form: each is added to
// *findings as "FILE:LINE:COLUMN: error: 'C' (U+XXXX) has no Windows-1250 form" (printable:
// control characters escaped) and to *stops (may be null), in text order; *data is then
// unchanged.
bool pack_text_convert(const std::string& file, std::vector<std::uint8_t>* data, std::vector<std::string>* findings,
                       std::vector<Utf8Stop>* stops = nullptr);
