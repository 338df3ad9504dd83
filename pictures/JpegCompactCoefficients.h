#pragma once
// The coefficients of a progressive JPEG, kept small while it is decoded at 1/8 scale.
//
// A progressive picture is read scan by scan, and libjpeg keeps every coefficient of every block
// until the last scan is in: 128 bytes a block, over 200 MB for a 600-dpi A3 scan. At 1/8 scale
// a block of a fully sampled component (the luma, or every component of an unsubsampled picture)
// becomes one pixel, its DC value; the other 63 coefficients are never used. They still have to
// be read, to follow the file, and reading a refinement scan depends on which of them are nonzero
// so far (a correction bit is read only for those), never on their values. So for those
// components this store keeps, per block, the DC value and a bit for each nonzero coefficient: 10
// bytes. Blocks are worked on in a window of whole rows, as libjpeg asks for them; the rest is
// kept compact. Subsampled components are decoded at a larger block size that uses more of their
// coefficients; those are kept whole, as libjpeg keeps them (a quarter of the luma's blocks each
// at 4:2:0), in one buffer each.
//
// The pixels are exactly libjpeg's own at that scale: every coefficient that makes a pixel is
// the same.

#include <cstddef>
#include <cstdio>

// jpeglib.h leans on size_t and FILE being declared before it.
#include <jpeglib.h>

// For a progressive decompressor whose output is at 1/8 scale, after jpeg_read_header and
// before jpeg_start_decompress. Uses cinfo->client_data. Its memory belongs to the image's pool
// and goes with it.
void UseCompactCoefficients(j_decompress_ptr cinfo);
