// The -lh5- block codec: real LHA streams, round trips checked by an
// independent decoder, damaged input, and the memory stream it works through.

#include "recording/lh5.h"
#include "recording/mystream.h"
#include "tests/support/sampleblocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef KORVID_HAVE_LHASA
#include "tests/support/lhasa.h"
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using korvid::testing::MakeRandomBytes;
using korvid::testing::MakeSampleBlock;

// Root of the test data, set by the build through KORVID_TEST_DATA; the lh5 and lh5-crashes
// subdirectories below it hold the sample units.
const fs::path kDataDir = KORVID_TEST_DATA;

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty vector rather than
// an error.
Bytes ReadFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads the unit's first four bytes as a little-endian length, the same layout UnitBuilder writes.
// A top bit set comes out negative: FF FF FF FF gives -1. The caller must supply at least four
// bytes, since nothing here checks.
int32_t UnitLength(const Bytes& unit)
{
  return int32_t(uint32_t(unit[0]) | uint32_t(unit[1]) << 8 | uint32_t(unit[2]) << 16 | uint32_t(unit[3]) << 24);
}

// Expands a unit into a buffer of exactly `capacity` bytes and trims it to the count
// decompressBlock returns. An ECorruptFile thrown by the decoder passes through to the caller.
Bytes ExpandBlock(const Bytes& unit, size_t capacity)
{
  Bytes out(capacity);
  out.resize(size_t(decompressBlock(unit.data(), unit.size(), out.data(), out.size())));
  return out;
}

// Takes the unit by value because TMyMemoryStream needs a writable pointer, even for the source.
Bytes ExpandStream(Bytes unit, size_t capacity)
{
  Bytes out(capacity);
  TMyMemoryStream source(unit.data(), int32_t(unit.size()));
  TMyMemoryStream dest(out.data(), int32_t(out.size()));
  // Empties the destination so that its size grows with each write, up to the buffer's capacity.
  // Checking the size against the returned count then shows that nothing was written beyond the
  // expansion.
  dest.SetSize(0);
  const int32_t n = Decompress(source, dest);
  EXPECT_EQ(dest.Size(), n);
  out.resize(size_t(n));
  return out;
}

// Builds a unit through Compress and the memory streams. The result must equal compressBlock's
// unit byte for byte.
Bytes CompressThroughStreams(Bytes data)
{
  Bytes unit(compressBound(data.size()));
  TMyMemoryStream source(data.data(), int32_t(data.size()));
  TMyMemoryStream dest(unit.data(), int32_t(unit.size()));
  dest.SetSize(0);
  const int32_t codeBytes = Compress(source, dest);
  // Compress counts only the code bytes, so the stream also holds the 4-byte length header in
  // front of them.
  EXPECT_EQ(int64_t(codeBytes) + 4, dest.Size());
  unit.resize(size_t(dest.Size()));
  return unit;
}

// Passes only if `action` throws ECorruptFile with that exact message. A normal return records a
// failure, and any other exception propagates and fails the test.
void ExpectCorrupt(const std::function<void()>& action)
{
  try {
    action();
    ADD_FAILURE() << "expected ECorruptFile";
  } catch (const ECorruptFile& e) {
    EXPECT_STREQ(e.what(), "Compressed file is corrupt");
  }
}

#ifdef KORVID_HAVE_LHASA
// liblhasa's expansion of a unit (it stops early where the stream runs out).
Bytes ExpandWithLhasa(const Bytes& unit)
{
  // Sizes the output from the unit's own length header, so lhasa can never write more than the
  // unit claims.
  Bytes out(size_t(UnitLength(unit)));
  out.resize(korvid::testing::expandWithLhasa(unit.data(), unit.size(), out.data(), out.size()));
  return out;
}
#endif

// Writes hand-made code streams, MSB first, behind a length.
class UnitBuilder {
public:
  explicit UnitBuilder(int32_t length)
  {
    // Writes the length little-endian, lowest byte first, ahead of any code bits.
    for (int i = 0; i < 4; ++i) Unit.push_back(uint8_t(uint32_t(length) >> (8 * i)));
  }
  // Appends the low `bits` of `value`, most significant first, and starts a zero byte whenever
  // `Used` reaches a byte boundary. Example: Put(3, 0b101) on a fresh builder appends 0x00 and
  // sets bits 0x80 and 0x20, giving 0xA0.
  UnitBuilder& Put(unsigned bits, uint32_t value)
  {
    for (unsigned i = bits; i-- > 0;) {
      if (Used % 8 == 0) Unit.push_back(0);
      if ((value >> i) & 1) Unit.back() |= uint8_t(0x80 >> (Used % 8));
      ++Used;
    }
    return *this;
  }
  // A block header whose three tables each hold a single symbol.
  UnitBuilder& SingleSymbolBlock(uint32_t codes, uint32_t code, uint32_t positionSlot)
  {
    // Writes the 16-bit code count, then for each table a zero count followed by its lone symbol,
    // in 5, 9 and 4 bits.
    return Put(16, codes).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, code).Put(4, 0).Put(4, positionSlot);
  }
  // A block header up to its literal/length table, with a length code in
  // which symbol 3 is "0" and symbol 4 is "1" (code lengths 1 and 2).
  UnitBuilder& BlockWithTwoLengthSymbols(uint32_t codes)
  {
    // Writes a 5-bit count of 5 followed by five 3-bit lengths, with a 2-bit field of zero after
    // the third length. Only symbols 3 and 4 get a nonzero length, 1 each.
    return Put(16, codes).Put(5, 5).Put(3, 0).Put(3, 0).Put(3, 0).Put(2, 0).Put(3, 1).Put(3, 1);
  }
  // Returns a copy, so the builder could go on adding bits afterwards.
  Bytes build() const { return Unit; }

private:
  // The length header followed by the packed code bits.
  Bytes Unit;
  // Counts only the code bits written so far; the header is not included.
  size_t Used = 0;
};

// ---------------------------------------------------------------------------
// Real LHA streams

struct Fixture {
  std::string Name;
  Bytes Unit;
  Bytes Expected;
};

// Lists the stems of the .unit files. Sorting keeps the test order and names stable, since
// directory_iterator yields entries in no set order.
std::vector<std::string> FixtureNames()
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kDataDir / "lh5"))
    if (entry.path().extension() == ".unit") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Lh5Fixture : public ::testing::TestWithParam<std::string> {};

// Each fixture pairs name.unit with name.bin, which holds the expected expansion.
TEST_P(Lh5Fixture, ExpandsExactlyAsBlockAndAsStream)
{
  const Bytes unit = ReadFile(kDataDir / "lh5" / (GetParam() + ".unit"));
  const Bytes expected = ReadFile(kDataDir / "lh5" / (GetParam() + ".bin"));
  // The header must match the expected size before either expansion runs. This way both expansions
  // run with a buffer exactly as large as the unit claims.
  ASSERT_EQ(size_t(UnitLength(unit)), expected.size());
  EXPECT_EQ(ExpandBlock(unit, expected.size()), expected);
  EXPECT_EQ(ExpandStream(unit, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(RealArchives, Lh5Fixture, ::testing::ValuesIn(FixtureNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           // gtest accepts only letters, digits and underscores in parameter
                           // names; for example, "a-b.c" becomes "a_b_c".
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
                           return name;
                         });

// If no fixtures were found, the parameterised suite would have no instances and would pass
// silently; this catches that case.
TEST(Lh5Fixtures, AreFound) { EXPECT_GE(FixtureNames().size(), 13u); }

// ---------------------------------------------------------------------------
// Round trips

struct RoundTrip {
  const char* Name;
  Bytes Data;
};

// Returns the data followed by a second copy of itself, so every byte in the second half repeats
// the byte exactly `data.size()` positions back.
Bytes RepeatedOnce(Bytes data)
{
  data.insert(data.end(), data.begin(), data.end());
  return data;
}

std::vector<RoundTrip> RoundTrips()
{
  std::vector<RoundTrip> cases = {
    {"empty", {}},
    {"one_byte", {0x5A}},
    {"equal_bytes_800000", Bytes(800000, 0x80)},
    {"random_100000", MakeRandomBytes(100000, 7)},
    {"scope_block_800000", MakeSampleBlock(korvid::testing::kDisplayBlockBytes, 1)},
    {"scope_block_other_seed", MakeSampleBlock(300000, 99)},
  };
  // Sizes just below, at and just above 8192 and 16384. Each is also used as its own seed. Their
  // empty names are filled in by the name generator.
  for (size_t size : {8191u, 8192u, 8193u, 16383u, 16384u, 16385u})
    cases.push_back({"", MakeSampleBlock(size, uint32_t(size))});
  // Every match in the second half lies exactly 8192 bytes back, the distance the case name calls
  // the dictionary edge.
  cases.push_back({"repeat_at_the_dictionary_edge", RepeatedOnce(MakeRandomBytes(8192, 3))});
  return cases;
}

class Lh5RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Lh5RoundTrip, OurUnitsExpandExactlyEverywhere)
{
  const Bytes& data = GetParam().Data;
  // Each unit is checked in four ways: its header and bound, expansion as a block, expansion as a
  // stream, and byte equality with the stream compressor.
  const Bytes unit = compressBlock(data.data(), data.size());
  ASSERT_GE(unit.size(), 4u);
  EXPECT_EQ(size_t(UnitLength(unit)), data.size());
  EXPECT_LE(unit.size(), compressBound(data.size()));
  EXPECT_EQ(ExpandBlock(unit, data.size()), data);
  EXPECT_EQ(ExpandStream(unit, data.size()), data);
  EXPECT_EQ(CompressThroughStreams(data), unit);
#ifdef KORVID_HAVE_LHASA
  EXPECT_EQ(ExpandWithLhasa(unit), data);
#endif
}

INSTANTIATE_TEST_SUITE_P(Data, Lh5RoundTrip, ::testing::ValuesIn(RoundTrips()), [](const auto& info) {
  // Cases with an empty name are named from their size; for example, 8193 bytes gives
  // scope_block_8193.
  return info.param.Name[0] ? std::string(info.param.Name) : "scope_block_" + std::to_string(info.param.Data.size());
});

TEST(Lh5Compress, EqualBytesShrinkToAFewKilobytes)
{
  const Bytes data(800000, 0x80);
  EXPECT_LT(compressBlock(data.data(), data.size()).size(), 4096u);
}

TEST(Lh5Compress, ReachesBackTheWholeDictionary)
{
  const Bytes data = RepeatedOnce(MakeRandomBytes(8192, 3));
  // The first half is random and costs about 8192 bytes. Staying under that figure plus 1024 is
  // only possible if the second half is coded as matches reaching 8192 bytes back.
  EXPECT_LT(compressBlock(data.data(), data.size()).size(), 8192u + 1024u);
}

TEST(Lh5Compress, LargeIncompressibleInputSpansSeveralHuffmanBlocks)
{
  const Bytes data = MakeRandomBytes(100000, 7);
  const Bytes unit = compressBlock(data.data(), data.size());
  // All literals, so a first block that held every code would count them all.
  const uint32_t firstBlockCodes = uint32_t(unit[4]) << 8 | unit[5];
  EXPECT_GT(firstBlockCodes, 0u);
  EXPECT_LT(firstBlockCodes, data.size() / 4);
}

TEST(Lh5Compress, StartsAtTheSourcePosition)
{
  Bytes data = MakeSampleBlock(20000, 5);
  const Bytes tail(data.begin() + 1234, data.end());
  Bytes unit(compressBound(data.size()));
  TMyMemoryStream source(data.data(), int32_t(data.size()));
  // Compress starts reading at the source's current position, so only bytes 1234 to the end, 18766
  // of them, are packed.
  source.Seek(1234, soFromBeginning);
  TMyMemoryStream dest(unit.data(), int32_t(unit.size()));
  dest.SetSize(0);
  Compress(source, dest);
  unit.resize(size_t(dest.Size()));
  EXPECT_EQ(ExpandBlock(unit, tail.size()), tail);
}

TEST(Lh5Compress, StreamsFromFileToFileAndBack)
{
  // Putting the process id in the directory name keeps test runs that happen at the same time out
  // of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("korvid_lh5_files_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Bytes data = MakeSampleBlock(200000, 11);
  // The temporary ofstream is destroyed at the end of this statement, so the plain file is closed
  // and complete before it is read.
  std::ofstream(dir / "plain", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  {
    FileStream plain((dir / "plain").string(), FileStream::fmOpenRead);
    FileStream packed((dir / "packed").string(), FileStream::fmCreate);
    ASSERT_TRUE(plain.IsOpen() && packed.IsOpen());
    EXPECT_GT(Compress(plain, packed), 0);
  }
  {
    FileStream packed((dir / "packed").string(), FileStream::fmOpenRead);
    FileStream expanded((dir / "expanded").string(), FileStream::fmCreate);
    EXPECT_EQ(Decompress(packed, expanded), int32_t(data.size()));
  }
  EXPECT_EQ(ReadFile(dir / "expanded"), data);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Edge behaviour shared with LHA decoders

TEST(Lh5Expand, MatchesBeforeTheFirstByteCopySpacesLikeLhasa)
{
  // One block of a single match code (length 5) whose position slot 13 with
  // extra bits 255 reaches 4352 bytes before the start.
  const Bytes unit = UnitBuilder(5).SingleSymbolBlock(1, 256 + 2, 13).Put(12, 255).build();
  // Five spaces come out: the positions before the first byte read as spaces, in both of our
  // decoders and in lhasa.
  EXPECT_EQ(ExpandBlock(unit, 5), Bytes(5, ' '));
  EXPECT_EQ(ExpandStream(unit, 5), Bytes(5, ' '));
#ifdef KORVID_HAVE_LHASA
  EXPECT_EQ(ExpandWithLhasa(unit), Bytes(5, ' '));
#endif
}

TEST(Lh5Expand, EmptyBlockIsSkippedLikeLhasa)
{
  // The first block declares zero codes and produces nothing; all ten bytes come from the second
  // block.
  const Bytes unit = UnitBuilder(10).SingleSymbolBlock(0, 'A', 0).SingleSymbolBlock(10, 'B', 0).build();
  EXPECT_EQ(ExpandBlock(unit, 10), Bytes(10, 'B'));
#ifdef KORVID_HAVE_LHASA
  EXPECT_EQ(ExpandWithLhasa(unit), Bytes(10, 'B'));
#endif
}

TEST(Lh5Expand, ZeroLengthReadsNoCodeStream)
{
  Bytes unit = {0, 0, 0, 0, 0xFF, 0xFF};
  Bytes out(1);
  // With a length of 0 and a capacity of 0, decoding returns immediately, and the two 0xFF bytes
  // are never read.
  EXPECT_EQ(decompressBlock(unit.data(), unit.size(), out.data(), 0), 0);
  TMyMemoryStream source(unit.data(), int32_t(unit.size()));
  TMyMemoryStream dest(out.data(), 1);
  EXPECT_EQ(Decompress(source, dest), 0);
  // The stream decoder stops right after the 4-byte header and never reads the code bytes.
  EXPECT_EQ(source.Position(), 4);
}

TEST(Lh5Expand, MissingBitsReadAsZerosAndTheRestIsPadded)
{
  struct Case {
    const char* Name;
    Bytes Unit;
    Bytes Expected;
  };
  // Ten 'A's followed by ten zero bytes: the expected output when the code stream stops after a
  // 10-code block in a 20-byte unit.
  Bytes tenAThenZeros(10, 'A');
  tenAThenZeros.resize(20, 0);
  const Case cases[] = {
    {"no code stream at all", UnitBuilder(100).build(), Bytes(100, 0)},
    {"only zero bytes", UnitBuilder(100).Put(32, 0).Put(32, 0).build(), Bytes(100, 0)},
    {"stream ends after a block", UnitBuilder(20).SingleSymbolBlock(10, 'A', 0).build(), tenAThenZeros},
    {"stream ends inside a block", UnitBuilder(20).SingleSymbolBlock(1000, 'A', 0).build(), Bytes(20, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ExpandBlock(c.Unit, c.Expected.size()), c.Expected);
    EXPECT_EQ(ExpandStream(c.Unit, c.Expected.size()), c.Expected);
  }
}

TEST(Lh5Expand, TruncatedStreamsNeverOverrun)
{
  const Bytes data = MakeSampleBlock(60000, 3);
  const Bytes unit = compressBlock(data.data(), data.size());
  // Each cut keeps the header plus a growing prefix of the code bytes. Each prefix must either
  // expand to the full length, with missing bits read as zeros, or throw ECorruptFile. The buffer
  // is exactly the data's size, so any overrun would be a write past its end.
  for (size_t cut = 4; cut < unit.size(); cut += 997) {
    const Bytes part(unit.begin(), unit.begin() + std::ptrdiff_t(cut));
    Bytes out(data.size());
    try {
      EXPECT_EQ(decompressBlock(part.data(), part.size(), out.data(), out.size()), int32_t(data.size()));
    } catch (const ECorruptFile&) {
    }
  }
}

TEST(Lh5Expand, ASingleSymbolCodeMayLeaveBitPatternsUnused)
{
  // The literal/length table gives only byte 0x00 a code, "0".
  const auto unit = [](uint32_t codeBits) {
    // Declares 3 codes, a literal table with one entry, and a position table holding symbol 0. The
    // last three bits are the codes themselves.
    return UnitBuilder(3).BlockWithTwoLengthSymbols(3).Put(9, 1).Put(1, 0).Put(4, 0).Put(4, 0).Put(3, codeBits).build();
  };
  EXPECT_EQ(ExpandBlock(unit(0b000), 3), Bytes(3, 0));
  // The first bit, 0, decodes byte 0x00. The second bit, 1, matches no code, so decoding must
  // throw.
  ExpectCorrupt([&] { ExpandBlock(unit(0b010), 3); });
}

// ---------------------------------------------------------------------------
// Corrupt units

TEST(Lh5Expand, RejectsCorruptUnits)
{
  struct Case {
    const char* Name;
    Bytes Unit;
    size_t Capacity;
  };
  // Each unit claims a small length with a 16-byte capacity, so the failure can only come from the
  // header or the code tables, not from running out of room.
  const Case cases[] = {
    {"shorter than a length", {5, 0, 0}, 16},
    {"negative length", UnitBuilder(-1).SingleSymbolBlock(1, 'A', 0).build(), 16},
    {"length above capacity", UnitBuilder(17).SingleSymbolBlock(17, 'A', 0).build(), 16},
    {"length code over-subscribed", UnitBuilder(4).Put(16, 4).Put(5, 3).Put(3, 1).Put(3, 1).Put(3, 1).Put(2, 0).build(), 16},
    {"length code incomplete", UnitBuilder(4).Put(16, 4).Put(5, 2).Put(3, 1).Put(3, 2).build(), 16},
    {"length code too many symbols", UnitBuilder(4).Put(16, 4).Put(5, 20).build(), 16},
    {"code length above 16", UnitBuilder(4).Put(16, 4).Put(5, 1).Put(3, 7).Put(11, 0x7FF).build(), 16},
    {"literal code over-subscribed", UnitBuilder(4).BlockWithTwoLengthSymbols(4).Put(9, 3).Put(3, 0).build(), 16},
    {"literal code incomplete", UnitBuilder(4).BlockWithTwoLengthSymbols(4).Put(9, 2).Put(1, 0).Put(1, 1).build(), 16},
    {"literal single symbol out of range", UnitBuilder(4).Put(16, 4).Put(10, 0).Put(9, 0).Put(9, 510).build(), 16},
    {"position code over-subscribed",
     UnitBuilder(4).Put(16, 4).Put(10, 0).Put(9, 0).Put(9, 'A').Put(4, 3).Put(3, 1).Put(3, 1).Put(3, 1).build(), 16},
    {"position code too many symbols", UnitBuilder(4).Put(16, 4).Put(10, 0).Put(9, 0).Put(9, 'A').Put(4, 15).build(), 16},
  };
  // Every unit must be rejected by both the block decoder and the stream decoder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectCorrupt([&] {
      Bytes out(c.Capacity);
      decompressBlock(c.Unit.data(), c.Unit.size(), out.data(), out.size());
    });
    ExpectCorrupt([&] { ExpandStream(c.Unit, c.Capacity); });
  }
}

TEST(Lh5Expand, RejectsALengthTheDestinationCannotTakeBeforeWriting)
{
  const Bytes data(100, 'x');
  // A 100-byte unit meets a 99-byte destination whose size is not reset, so the stream's size
  // starts at 99.
  Bytes unit = compressBlock(data.data(), data.size());
  Bytes out(99, '-');
  TMyMemoryStream source(unit.data(), int32_t(unit.size()));
  TMyMemoryStream dest(out.data(), int32_t(out.size()));
  ExpectCorrupt([&] { Decompress(source, dest); });
  // The decoder rejects the unit from its length header before writing anything, so the buffer
  // keeps its '-' bytes and the position stays at 0.
  EXPECT_EQ(out, Bytes(99, '-'));
  EXPECT_EQ(dest.Position(), 0);
}

// Inputs the fuzzer once crashed on or that are built to provoke the decoder.
TEST(Lh5Expand, HostileInputsFailCleanly)
{
  size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(kDataDir / "lh5-crashes")) {
    SCOPED_TRACE(entry.path().filename().string());
    const Bytes unit = ReadFile(entry.path());
    // Units shorter than a header claim -1. That value can never equal a successful return, so
    // those units must throw to pass.
    const int32_t claimed = unit.size() >= 4 ? UnitLength(unit) : -1;
    // Exactly as long as claimed, so any write past the expansion is caught.
    Bytes out(claimed >= 0 && claimed <= (1 << 20) ? size_t(claimed) : 0);
    try {
      EXPECT_EQ(decompressBlock(unit.data(), unit.size(), out.data(), out.size()), claimed);
    } catch (const ECorruptFile&) {
    }
    // The count makes sure the directory was actually searched; an empty directory would otherwise
    // pass without testing anything.
    ++seen;
  }
  EXPECT_GT(seen, 0u);
}

// ---------------------------------------------------------------------------
// The memory stream

TEST(MyMemoryStream, FollowsItsRules)
{
  // SetSize returns nothing, so `got` stays 0, and those steps expect a return of 0.
  enum StreamOp { Read, Write, Seek, SetSize };
  struct StreamStep {
    StreamOp Op;
    int64_t A; // count, offset or size
    int B;     // origin for Seek
    int64_t Returns;
    int64_t Position;
    int64_t Size;
  };
  struct Case {
    const char* Name;
    std::vector<StreamStep> Steps;
  };
  // Each case runs on a fresh stream over a 10-byte buffer.
  const Case cases[] = {
    {"reads stop at the end", {{Read, 4, 0, 4, 4, 10}, {Read, 10, 0, 6, 10, 10}, {Read, 1, 0, 0, 10, 10}}},
    {"negative count reads nothing", {{Read, -1, 0, 0, 0, 10}}},
    {"seeks from each origin",
     {{Seek, 3, soFromBeginning, 3, 3, 10}, {Seek, 2, soFromCurrent, 5, 5, 10}, {Seek, -1, soFromEnd, 9, 9, 10}}},
    {"reads nothing past the end", {{Seek, 5, soFromEnd, 15, 15, 10}, {Read, 1, 0, 0, 15, 10}}},
    {"negative position reads and writes nothing",
     {{Seek, -2, soFromBeginning, -2, -2, 10}, {Read, 1, 0, 0, -2, 10}, {Write, 1, 0, 0, -2, 10}}},
    {"writes inside keep the size", {{Seek, 2, soFromBeginning, 2, 2, 10}, {Write, 3, 0, 3, 5, 10}}},
    {"writes grow the size up to the buffer",
     {{SetSize, 0, 0, 0, 0, 0}, {Write, 4, 0, 4, 4, 4}, {Write, 6, 0, 6, 10, 10}}},
    {"refuses a write past the buffer", {{SetSize, 0, 0, 0, 0, 0}, {Write, 4, 0, 4, 4, 4}, {Write, 7, 0, 0, 4, 4}}},
    {"refuses a write starting past the buffer", {{Seek, 11, soFromBeginning, 11, 11, 10}, {Write, 1, 0, 0, 11, 10}}},
    {"negative count writes nothing", {{Write, -1, 0, 0, 0, 10}}},
    {"empty write at the start does nothing", {{SetSize, 0, 0, 0, 0, 0}, {Write, 0, 0, 0, 0, 0}}},
    {"shrinking pulls the position back", {{Seek, 8, soFromBeginning, 8, 8, 10}, {SetSize, 5, 0, 0, 5, 5}}},
    {"size stays within the buffer", {{SetSize, 20, 0, 0, 0, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes buffer = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The 16-byte payload and the 16-byte sink are larger than any count the steps use, so Read
    // and Write never go past them.
    const Bytes payload(16, 0xEE);
    Bytes sink(16, 0);
    TMyMemoryStream stream(buffer.data(), int32_t(buffer.size()));
    for (size_t i = 0; i < c.Steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const StreamStep& s = c.Steps[i];
      int64_t got = 0;
      switch (s.Op) {
      case Read: got = stream.Read(sink.data(), int32_t(s.A)); break;
      case Write: got = stream.Write(payload.data(), int32_t(s.A)); break;
      case Seek: got = stream.Seek(s.A, s.B); break;
      case SetSize: stream.SetSize(int32_t(s.A)); break;
      }
      EXPECT_EQ(got, s.Returns);
      EXPECT_EQ(stream.Position(), s.Position);
      EXPECT_EQ(stream.Size(), s.Size);
      // Whatever the steps do, the capacity must never grow beyond the caller's 10-byte buffer.
      EXPECT_LE(stream.Capacity(), int32_t(buffer.size()));
    }
  }
}

TEST(MyMemoryStream, MovesTheRightBytesAndLeavesTheBufferToItsOwner)
{
  Bytes buffer = {10, 11, 12, 13, 14, 15};
  const uint8_t patch[2] = {0xA1, 0xA2};
  uint8_t got[3] = {};
  {
    TMyMemoryStream stream(buffer.data(), int32_t(buffer.size()));
    stream.Seek(1, soFromBeginning);
    // Reading bytes 11, 12 and 13 leaves the position at 4. The write that follows therefore
    // overwrites the last two bytes of the buffer.
    EXPECT_EQ(stream.Read(got, 3), 3);
    EXPECT_EQ(stream.Write(patch, 2), 2);
  }
  EXPECT_EQ(Bytes(got, got + 3), (Bytes{11, 12, 13}));
  // The buffer keeps the patch after the stream is destroyed, so the stream writes in place and
  // does not free the caller's memory.
  EXPECT_EQ(buffer, (Bytes{10, 11, 12, 13, 0xA1, 0xA2}));
}

} // namespace
