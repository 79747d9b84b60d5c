#pragma once
// The -lh5- block codec: LZSS over an 8 KB dictionary followed by static
// Huffman blocks, bit-compatible with LHA archivers.
//
// A compressed unit is a 4-byte little-endian signed expanded length followed
// by the -lh5- code stream. Recording files store every display block as one
// such unit.
//
// Every call keeps its own state, so any number of threads may compress and
// decompress at once.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

class ByteStream;

// The only error the codec reports: the unit cannot be what an encoder wrote.
class ECorruptFile : public std::runtime_error {
 public:
  ECorruptFile() : std::runtime_error("Compressed file is corrupt") {}
};

// Encodes from source's position to its end and writes the unit (length, then
// code stream) to dest. Returns the number of code-stream bytes, not counting
// the 4-byte length. Returns -1 when source's size is unknown or above 2^31-1
// bytes (then nothing is written) or when dest stops accepting bytes. The
// source is read in 8 KB pieces, never held whole.
int32_t Compress(ByteStream& source, ByteStream& dest);

// Reads one unit from source's position; the code stream is taken to run to
// source's end. Writes the expansion to dest in 8 KB pieces and returns its
// length. Returns less than that only when dest stops accepting bytes.
// Throws ECorruptFile on a damaged stream, a negative length or one larger
// than dest can take (then before writing anything).
int32_t Decompress(ByteStream& source, ByteStream& dest);

// The display path: expands one whole unit (unitSize bytes, length included)
// into dest, which has room for destCapacity bytes. Returns the expanded
// length. Throws ECorruptFile as Decompress does, and for unitSize < 4.
int32_t decompressBlock(const uint8_t* unit, size_t unitSize, uint8_t* dest, size_t destCapacity);

// Returns the whole unit for size bytes of data, or an empty vector when size
// is above 2^31-1 (a unit cannot describe it).
std::vector<uint8_t> compressBlock(const uint8_t* data, size_t size);

// The largest unit compressBlock can return for n bytes.
size_t compressBound(size_t n);
