// jpeg.h -- JPEG pictures through libjpeg-turbo, read from a DiskStream
#pragma once

struct Image;

// Decodes a JPEG (grayscale pictures come out as RGB; CMYK and YCCK are refused) and ends
// the log line with "WxH\n". Null when missing, refused or not decodable; warnings are silent.
Image* load_jpeg(const char* name);
