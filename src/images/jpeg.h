// jpeg.h -- JPEG pictures through libjpeg-turbo, read from a DiskStream
#pragma once

// Each way with image.cpp: the decoder returns image.h's records, and load_image hands it the
// names holding ".jpg".
#include "images/image.h"

// Decodes a JPEG (grayscale pictures come out as RGB; CMYK and YCCK are refused) and ends
// the log line with "WxH\n". No picture, and the reason, when missing, refused
// (image_size_allowed), not decodable or when the data of a sequential picture ends before
// its last row; a progressive picture cut short keeps what its scans give. Other warnings are
// silent.
ImageLoad load_jpeg_checked(const char* name);
// load_jpeg_checked's picture alone.
Image* load_jpeg(const char* name);
