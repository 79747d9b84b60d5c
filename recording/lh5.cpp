#include "recording/lh5.h"

#include "recording/lebytes.h"
#include "recording/mystream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <queue>

namespace {

// ---------------------------------------------------------------------------
// Format constants

constexpr int kDictionaryBits = 13;
constexpr uint32_t kDictionarySize = 1u << kDictionaryBits; // 8192
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 256;
constexpr uint32_t kLiteralCodes = 256;
constexpr uint32_t kMatchCodeBias = kLiteralCodes - kMinMatch; // code = length + 253
constexpr unsigned kCodeSymbols = kLiteralCodes + kMaxMatch - kMinMatch + 1; // 510
constexpr unsigned kLengthSymbols = 19; // the code that sends the literal/length code's lengths
constexpr unsigned kPositionSymbols = kDictionaryBits + 1; // 14
constexpr unsigned kMaxCodeLength = 16;

constexpr unsigned kBlockCountBits = 16;
constexpr unsigned kCodeCountBits = 9;
constexpr unsigned kLengthCountBits = 5;
constexpr unsigned kPositionCountBits = 4;
constexpr unsigned kLengthSkipAfter = 3; // after three lengths, 2 bits tell how many zeros follow
constexpr unsigned kNoSkip = 0;
constexpr unsigned kShortLengthLimit = 7; // lengths from 7 up continue in unary

constexpr int32_t kHeaderBytes = 4;
// LHA decoders start with a dictionary full of spaces; matches that reach
// before the first byte of output copy those.
constexpr uint8_t kDictionaryFill = 0x20;
constexpr uint32_t kOutputChunk = 8192; // streaming expansion is written in pieces of this size

uint64_t LoadBE64(const uint8_t* p)
{
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

[[noreturn]] void Corrupt() { throw ECorruptFile(); }

// ---------------------------------------------------------------------------
// Reading the code stream: MSB first, with missing bytes read as zeros.

class BitReader {
public:
  // The whole code stream in memory.
  BitReader(const uint8_t* data, size_t size) : SourceDone(true), Next(data), End(data + size) {}
  // The code stream pulled from source as needed, up to its end.
  explicit BitReader(ByteStream& source)
    : Source(&source), Chunk(kChunkBytes), SourceDone(false), Next(Chunk.data()), End(Chunk.data())
  {
  }

  // The next bits, left-aligned; at least 56 of them are valid after Refill.
  uint64_t Bits = 0;
  unsigned Count = 0;
  // The hot loop keeps a copy of the input position too.
  const uint8_t* NextByte() const { return Next; }
  const uint8_t* EndByte() const { return End; }
  void SetNextByte(const uint8_t* p) { Next = p; }

  void Refill()
  {
    if (End - Next >= 8) {
      // Loads 8 bytes but only counts the whole ones that fit; the rest is
      // loaded again, identically, next time.
      Bits |= LoadBE64(Next) >> Count;
      Next += (63 - Count) >> 3;
      Count |= 56;
    } else {
      RefillSlowly();
    }
  }

  void Skip(unsigned n)
  {
    Bits <<= n;
    Count -= n;
  }

  uint32_t take(unsigned n) // n in 1..25
  {
    if (Count < n) Refill();
    const uint32_t v = uint32_t(Bits >> (64 - n));
    Skip(n);
    return v;
  }

  // True once every real bit is consumed and only padding is left.
  bool Exhausted() const { return SourceDone && Next == End && Count <= PaddingBits; }

  void RefillSlowly()
  {
    if (!SourceDone && End - Next < 8) FetchMore();
    if (End - Next >= 8) return Refill();
    while (Count < 56) {
      uint64_t byte = 0;
      if (Next < End) byte = *Next++;
      else PaddingBits += 8;
      Bits |= byte << (56 - Count);
      Count += 8;
    }
  }

private:
  static constexpr size_t kChunkBytes = 16384;

  // Moves the unread tail to the front and tops the chunk up from the source.
  void FetchMore()
  {
    const size_t tail = size_t(End - Next);
    std::memmove(Chunk.data(), Next, tail);
    size_t filled = tail;
    while (filled < Chunk.size()) {
      const int32_t got = Source->Read(Chunk.data() + filled, int32_t(Chunk.size() - filled));
      if (got <= 0) {
        SourceDone = true;
        break;
      }
      filled += size_t(got);
    }
    Next = Chunk.data();
    End = Chunk.data() + filled;
  }

  ByteStream* Source = nullptr;
  std::vector<uint8_t> Chunk;
  bool SourceDone;
  const uint8_t* Next;
  const uint8_t* End;
  uint64_t PaddingBits = 0;
};

// ---------------------------------------------------------------------------
// Decode tables: a direct table on the next PrimaryBits bits; longer codes
// continue in second-level tables indexed by the bits up to 16.

template <unsigned PrimaryBits, unsigned Symbols>
class DecodeTable {
public:
  // An entry is symbol | length << 16, or one of these.
  static constexpr uint32_t kLink = 1u << 24; // | offset of the second-level table
  static constexpr uint32_t kNoCode = 0xFFFFFFFFu;

  uint32_t Lookup(uint64_t bits) const
  {
    const uint32_t e = Primary[bits >> (64 - PrimaryBits)];
    return e < kLink ? e : LookupLong(e, bits);
  }

  // A code of one symbol that takes no bits at all.
  void SetSingle(uint32_t symbol)
  {
    if (symbol >= Symbols) Corrupt();
    std::fill(std::begin(Primary), std::end(Primary), symbol);
  }

  // Builds the canonical code for lengths[0..Symbols), each at most 16. Only
  // complete codes are accepted, apart from codes of at most one symbol,
  // whose unused bit patterns fail when met.
  void SetLengths(const uint8_t* lengths)
  {
    std::array<uint32_t, kMaxCodeLength + 1> perLength{};
    for (unsigned s = 0; s < Symbols; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    const bool complete = CheckCode(perLength);
    if (!complete) std::fill(std::begin(Primary), std::end(Primary), kNoCode);

    // Symbols in code order: by length, then by symbol.
    std::array<uint32_t, kMaxCodeLength + 2> firstSlot{};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) firstSlot[len + 1] = firstSlot[len] + perLength[len];
    const unsigned used = firstSlot[kMaxCodeLength + 1];
    std::array<uint16_t, Symbols> inCodeOrder;
    for (unsigned s = 0; s < Symbols; ++s)
      if (lengths[s]) inCodeOrder[firstSlot[lengths[s]]++] = uint16_t(s);

    uint32_t code = 0;
    unsigned previousLength = 0;
    SecondaryCursor cursor;
    for (unsigned i = 0; i < used; ++i) {
      const unsigned symbol = inCodeOrder[i];
      const unsigned len = lengths[symbol];
      code <<= len - previousLength;
      previousLength = len;
      if (len <= PrimaryBits) AddShortCode(code, len, symbol);
      else AddLongCode(code, len, symbol, complete, cursor);
      ++code;
    }
  }

private:
  static constexpr unsigned kSecondaryBits = kMaxCodeLength - PrimaryBits;
  static constexpr uint32_t kSecondarySize = 1u << kSecondaryBits;

  // Where the next second-level table goes, and which prefix the last one has.
  struct SecondaryCursor {
    uint32_t OpenPrefix = kNoCode;
    uint32_t Offset = 0;
    uint32_t Next = 0;
  };

  // Throws unless the code is complete or has at most one symbol; returns
  // whether it is complete.
  static bool CheckCode(const std::array<uint32_t, kMaxCodeLength + 1>& perLength)
  {
    int64_t unusedCodes = 1;
    unsigned used = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
      unusedCodes = unusedCodes * 2 - perLength[len];
      if (unusedCodes < 0) Corrupt(); // over-subscribed
      used += perLength[len];
    }
    if (unusedCodes != 0 && used > 1) Corrupt(); // incomplete
    return unusedCodes == 0;
  }

  void AddShortCode(uint32_t code, unsigned len, unsigned symbol)
  {
    const uint32_t first = code << (PrimaryBits - len);
    std::fill_n(Primary + first, size_t(1) << (PrimaryBits - len), symbol | len << 16);
  }

  void AddLongCode(uint32_t code, unsigned len, unsigned symbol, bool complete, SecondaryCursor& cursor)
  {
    const uint32_t prefix = code >> (len - PrimaryBits);
    if (prefix != cursor.OpenPrefix) { // codes sharing a prefix come one after another
      cursor.OpenPrefix = prefix;
      cursor.Offset = cursor.Next;
      cursor.Next += kSecondarySize;
      Primary[prefix] = kLink | cursor.Offset;
      if (!complete) std::fill_n(Secondary + cursor.Offset, kSecondarySize, kNoCode);
    }
    const uint32_t low = code & ((1u << (len - PrimaryBits)) - 1);
    std::fill_n(Secondary + cursor.Offset + (low << (kMaxCodeLength - len)), size_t(1) << (kMaxCodeLength - len),
                symbol | len << 16);
  }

  uint32_t LookupLong(uint32_t e, uint64_t bits) const
  {
    if (e == kNoCode) Corrupt();
    const uint32_t index = uint32_t(bits >> (64 - kMaxCodeLength)) & (kSecondarySize - 1);
    const uint32_t e2 = Secondary[(e & 0xFFFF) + index];
    if (e2 == kNoCode) Corrupt();
    return e2;
  }

  uint32_t Primary[1u << PrimaryBits];
  uint32_t Secondary[Symbols * kSecondarySize]; // at most one second-level table per long code
};

unsigned EntryLength(uint32_t e) { return (e >> 16) & 0xFF; }
unsigned EntrySymbol(uint32_t e) { return e & 0xFFFF; }

// ---------------------------------------------------------------------------
// Decoder

// Where decoded bytes go: Window is the first byte that may be copied from
// (anything before it reads as the dictionary fill); decoding goes on until
// Out reaches Stop, and a match may run on past Stop up to End. Bytes up to
// Room may be overwritten freely.
struct DecodedOutput {
  uint8_t* Window;
  uint8_t* Out;
  uint8_t* Stop;
  uint8_t* End;
  uint8_t* Room;
};


// Copies an in-range match whose destination has kMaxMatch + 8 bytes of room.
inline void CopyMatch(uint8_t* out, size_t back, size_t length)
{
  const uint8_t* src = out - back;
  if (back >= 8) {
    // Whole 8-byte pieces: each reads bytes written before it, and the
    // overshoot past the match is overwritten by what follows.
    uint8_t* const end = out + length;
    do {
      std::memcpy(out, src, 8);
      out += 8;
      src += 8;
    } while (out < end);
  } else if (back == 1) {
    std::memset(out, *src, length);
  } else {
    for (size_t i = 0; i < length; ++i) out[i] = src[i];
  }
}

class Lh5Decoder {
public:
  explicit Lh5Decoder(BitReader& in) : In(in) {}

  // Decodes until o.Out reaches o.Stop.
  void Decode(DecodedOutput& o);

private:
  bool StartBlock();
  template <typename Table>
  void ReadSmallCode(Table& table, unsigned symbols, unsigned countBits, unsigned skipAfter);
  unsigned ReadSmallLength();
  void ReadCodeLengths();
  static uint8_t* CopyCarefully(const DecodedOutput& o, uint8_t* out, size_t back, size_t length);

  BitReader& In;
  uint32_t BlockRemaining = 0;
  bool OnlyPaddingLeft = false;
  DecodeTable<12, kCodeSymbols> Codes;
  DecodeTable<8, kLengthSymbols> LengthCode;
  DecodeTable<8, kPositionSymbols> Positions;
};

unsigned Lh5Decoder::ReadSmallLength()
{
  unsigned len = In.take(3);
  if (len == kShortLengthLimit) {
    while (In.take(1)) {
      if (++len > kMaxCodeLength) Corrupt();
    }
  }
  return len;
}

template <typename Table>
void Lh5Decoder::ReadSmallCode(Table& table, unsigned symbols, unsigned countBits, unsigned skipAfter)
{
  const unsigned count = In.take(countBits);
  if (count == 0) return table.SetSingle(In.take(countBits));
  if (count > symbols) Corrupt();
  uint8_t lengths[kLengthSymbols] = {}; // a skip may pass the count: those lengths stay zero
  unsigned i = 0;
  while (i < count) {
    lengths[i++] = uint8_t(ReadSmallLength());
    if (i == skipAfter) i += In.take(2);
  }
  table.SetLengths(lengths);
}

void Lh5Decoder::ReadCodeLengths()
{
  const unsigned count = In.take(kCodeCountBits);
  if (count == 0) return Codes.SetSingle(In.take(kCodeCountBits));
  if (count > kCodeSymbols) Corrupt();
  uint8_t lengths[kCodeSymbols] = {};
  unsigned i = 0;
  while (i < count) {
    In.Refill();
    const uint32_t e = LengthCode.Lookup(In.Bits);
    In.Skip(EntryLength(e));
    const unsigned c = EntrySymbol(e);
    if (c == 0) i += 1; // runs of zero lengths; past the count they change nothing
    else if (c == 1) i += In.take(4) + 3;
    else if (c == 2) i += In.take(9) + 20;
    else lengths[i++] = uint8_t(c - 2);
  }
  Codes.SetLengths(lengths);
}

bool Lh5Decoder::StartBlock()
{
  // A block of no codes still carries its tables; LHA decoders read them and
  // go on with the next block. Once the real bits are spent, only padding
  // would follow, and that never ends a block.
  do {
    if (In.Exhausted()) return false;
    BlockRemaining = In.take(kBlockCountBits);
    ReadSmallCode(LengthCode, kLengthSymbols, kLengthCountBits, kLengthSkipAfter);
    ReadCodeLengths();
    ReadSmallCode(Positions, kPositionSymbols, kPositionCountBits, kNoSkip);
  } while (BlockRemaining == 0);
  return true;
}

uint8_t* Lh5Decoder::CopyCarefully(const DecodedOutput& o, uint8_t* out, size_t back, size_t length)
{
  length = std::min(length, size_t(o.End - out));
  uint8_t* const w = o.Window;
  const size_t at = size_t(out - w);
  for (size_t i = at; i < at + length; ++i) w[i] = i >= back ? w[i - back] : kDictionaryFill;
  return out + length;
}

// p - n, or floor when that would pass it.
uint8_t* StepBack(uint8_t* p, size_t n, uint8_t* floor) { return size_t(p - floor) >= n ? p - n : floor; }

void Lh5Decoder::Decode(DecodedOutput& o)
{
  uint8_t* out = o.Out;
  // Before this point a match needs neither clamping to End nor care when
  // its copy overshoots.
  uint8_t* const fastEnd = std::min(StepBack(o.End, kMaxMatch, o.Window), StepBack(o.Room, kMaxMatch + 8, o.Window));

  // The bit reader's state lives in locals here: stores through out could
  // alias it and force reloads otherwise.
  uint64_t bits = In.Bits;
  unsigned count = In.Count;
  const uint8_t* next = In.NextByte();
  const uint8_t* inEnd = In.EndByte();
  auto save = [&] {
    In.Bits = bits;
    In.Count = count;
    In.SetNextByte(next);
  };
  auto load = [&] {
    bits = In.Bits;
    count = In.Count;
    next = In.NextByte();
    inEnd = In.EndByte();
  };

  while (out < o.Stop) {
    if (OnlyPaddingLeft) {
      std::fill(out, o.Stop, 0);
      out = o.Stop;
      break;
    }
    if (BlockRemaining == 0) {
      save();
      OnlyPaddingLeft = !StartBlock();
      load();
      continue;
    }
    --BlockRemaining;

    if (inEnd - next >= 8) {
      bits |= LoadBE64(next) >> count;
      next += (63 - count) >> 3;
      count |= 56;
    } else {
      save();
      In.RefillSlowly();
      load();
    }
    // At least 56 bits: enough for a code (16), a position (16) and its extra bits (12).

    const uint32_t e = Codes.Lookup(bits);
    bits <<= EntryLength(e);
    count -= EntryLength(e);
    const unsigned code = EntrySymbol(e);
    if (code < kLiteralCodes) {
      *out++ = uint8_t(code);
      continue;
    }

    const size_t length = code - kMatchCodeBias;
    const uint32_t p = Positions.Lookup(bits);
    bits <<= EntryLength(p);
    count -= EntryLength(p);
    const unsigned slot = EntrySymbol(p);
    size_t back = slot + 1;
    if (slot > 1) {
      const unsigned extra = slot - 1;
      back = ((size_t(1) << extra) | size_t(bits >> (64 - extra))) + 1;
      bits <<= extra;
      count -= extra;
    }

    if (out < fastEnd && back <= size_t(out - o.Window)) {
      CopyMatch(out, back, length);
      out += length;
    } else {
      out = CopyCarefully(o, out, back, length);
    }
  }
  save();
  o.Out = out;
}

// ---------------------------------------------------------------------------
// Writing the code stream, MSB first.

class BitWriter {
public:
  // Bytes collect in out; with a stream, Drain moves them there.
  BitWriter(std::vector<uint8_t>& out, ByteStream* stream) : Out(out), Stream(stream) {}

  void Put(unsigned n, uint32_t value) // n in 0..32, value < 2^n
  {
    Acc = (Acc << n) | value;
    Pending += n;
    while (Pending >= 8) {
      Pending -= 8;
      Out.push_back(uint8_t(Acc >> Pending));
    }
  }

  void PadToByte()
  {
    if (Pending) Put(8 - Pending, 0);
  }

  void Drain()
  {
    if (!Stream || Out.empty()) return;
    if (!Failed) {
      const int32_t wrote = Stream->Write(Out.data(), int32_t(Out.size()));
      Failed = wrote != int32_t(Out.size());
    }
    Drained += Out.size();
    Out.clear();
  }

  uint64_t TotalBytes() const { return Drained + Out.size(); }
  bool HasFailed() const { return Failed; }

private:
  std::vector<uint8_t>& Out;
  ByteStream* Stream;
  uint64_t Acc = 0;
  unsigned Pending = 0;
  uint64_t Drained = 0;
  bool Failed = false;
};

// ---------------------------------------------------------------------------
// Huffman codes for the encoder

constexpr unsigned kMaxTreeDepth = 64;

// Optimal code lengths for freq, none above 16. A code of fewer than two
// used symbols gets no lengths: such tables are sent as the single symbol.
void BuildCodeLengths(const uint32_t* freq, unsigned symbols, uint8_t* lengths)
{
  std::fill_n(lengths, symbols, 0);
  struct TreeNode {
    uint64_t Freq;
    int Parent;
  };
  std::vector<TreeNode> nodes;
  using QueueItem = std::pair<uint64_t, int>;
  std::priority_queue<QueueItem, std::vector<QueueItem>, std::greater<QueueItem>> queue;
  std::vector<unsigned> used;
  for (unsigned s = 0; s < symbols; ++s) {
    if (!freq[s]) continue;
    used.push_back(s);
    queue.push({freq[s], int(nodes.size())});
    nodes.push_back({freq[s], -1});
  }
  if (used.size() < 2) return;
  while (queue.size() > 1) {
    const QueueItem a = queue.top();
    queue.pop();
    const QueueItem b = queue.top();
    queue.pop();
    const int parent = int(nodes.size());
    nodes.push_back({a.first + b.first, -1});
    nodes[size_t(a.second)].Parent = parent;
    nodes[size_t(b.second)].Parent = parent;
    queue.push({a.first + b.first, parent});
  }

  // Parents come after their children, so depths fill in from the root down.
  std::vector<unsigned> depth(nodes.size(), 0);
  for (size_t i = nodes.size() - 1; i-- > 0;) depth[i] = depth[size_t(nodes[i].Parent)] + 1;
  std::array<unsigned, kMaxTreeDepth + 1> perLength{};
  for (size_t leaf = 0; leaf < used.size(); ++leaf) ++perLength[std::min(depth[leaf], kMaxTreeDepth)];

  // Too deep: move leaves up pairwise, keeping the code complete.
  for (unsigned len = kMaxTreeDepth; len > kMaxCodeLength; --len) {
    while (perLength[len] > 0) {
      unsigned shallower = len - 2;
      while (perLength[shallower] == 0) --shallower;
      perLength[len] -= 2;
      perLength[len - 1] += 1;
      perLength[shallower + 1] += 2;
      perLength[shallower] -= 1;
    }
  }

  // Shortest lengths to the most frequent symbols.
  std::stable_sort(used.begin(), used.end(), [&](unsigned a, unsigned b) { return freq[a] > freq[b]; });
  size_t next = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len)
    for (unsigned k = 0; k < perLength[len]; ++k) lengths[used[next++]] = uint8_t(len);
}

// Canonical codes: by length, then by symbol, as decoders build them.
void BuildCodes(const uint8_t* lengths, unsigned symbols, uint16_t* codes)
{
  std::array<uint32_t, kMaxCodeLength + 1> perLength{};
  for (unsigned s = 0; s < symbols; ++s) ++perLength[lengths[s]];
  perLength[0] = 0;
  std::array<uint32_t, kMaxCodeLength + 1> nextCode{};
  uint32_t code = 0;
  for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
    code = (code + perLength[len - 1]) << 1;
    nextCode[len] = code;
  }
  for (unsigned s = 0; s < symbols; ++s) codes[s] = lengths[s] ? uint16_t(nextCode[lengths[s]]++) : 0;
}

unsigned PositionSlot(uint32_t distance) { return distance ? 32 - unsigned(__builtin_clz(distance)) : 0; }

// ---------------------------------------------------------------------------
// Collects literals and matches and sends them as Huffman blocks.

class BlockWriter {
public:
  explicit BlockWriter(BitWriter& out) : Out(out) {}

  void AddLiteral(uint8_t byte) { AddCode(byte); }

  void AddMatch(uint32_t length, uint32_t distance) // distance = how far back, less one
  {
    AddCode(length + kMatchCodeBias);
    Pending[FlagAt] |= FlagBit;
    Pending[Used++] = uint8_t(distance >> 8);
    Pending[Used++] = uint8_t(distance);
    ++PositionFreq[PositionSlot(distance)];
  }

  // Sends the last block and ends the stream as LHA encoders do.
  void Finish()
  {
    if (CodesInBlock == 0) return;
    SendBlock();
    Out.Put(7, 0);
    Out.PadToByte();
    Out.Drain();
  }

private:
  static constexpr size_t kPendingBytes = 16384;
  static constexpr size_t kCloseBlockAt = kPendingBytes - 24; // a full flag group always fits after it

  void AddCode(uint32_t code)
  {
    FlagBit >>= 1;
    if (FlagBit == 0) {
      if (Used >= kCloseBlockAt) {
        SendBlock();
        Out.Drain();
      }
      FlagBit = 0x80;
      FlagAt = Used++;
      Pending[FlagAt] = 0;
    }
    Pending[Used++] = uint8_t(code);
    ++CodeFreq[code];
    ++CodesInBlock;
  }

  void SendBlock();
  void SendCodeLengths(const uint8_t* codeLengths);
  void SendSmallCode(const uint8_t* lengths, unsigned symbols, unsigned countBits, unsigned skipAfter);
  void SendSingle(unsigned countBits, const uint32_t* freq, unsigned symbols);

  BitWriter& Out;
  std::array<uint8_t, kPendingBytes> Pending;
  size_t Used = 0;
  size_t FlagAt = 0;
  uint8_t FlagBit = 0;
  uint32_t CodesInBlock = 0;
  std::array<uint32_t, kCodeSymbols> CodeFreq{};
  std::array<uint32_t, kPositionSymbols> PositionFreq{};
  std::array<uint32_t, kLengthSymbols> LengthFreq{};
  std::array<uint8_t, kLengthSymbols> LengthCodeLengths{};
  std::array<uint16_t, kLengthSymbols> LengthCodes{};
};

// A table of at most one used symbol: a zero count, then the symbol.
void BlockWriter::SendSingle(unsigned countBits, const uint32_t* freq, unsigned symbols)
{
  const unsigned symbol = unsigned(std::find_if(freq, freq + symbols, [](uint32_t f) { return f != 0; }) - freq);
  Out.Put(countBits, 0);
  Out.Put(countBits, symbol < symbols ? symbol : 0);
}

void BlockWriter::SendSmallCode(const uint8_t* lengths, unsigned symbols, unsigned countBits, unsigned skipAfter)
{
  unsigned count = symbols;
  while (count > 0 && lengths[count - 1] == 0) --count;
  Out.Put(countBits, count);
  unsigned i = 0;
  while (i < count) {
    const unsigned len = lengths[i++];
    if (len < kShortLengthLimit) Out.Put(3, len);
    else Out.Put(len - 3, (1u << (len - 3)) - 2); // 111, len - 7 ones, then a zero
    if (i == skipAfter) {
      unsigned zeros = 0;
      while (zeros < 3 && i + zeros < count && lengths[i + zeros] == 0) ++zeros;
      Out.Put(2, zeros);
      i += zeros;
    }
  }
}

// Runs of zero lengths, as the length code sends them.
template <typename Visit>
void ForEachLengthToken(const uint8_t* codeLengths, Visit visit)
{
  unsigned count = kCodeSymbols;
  while (count > 0 && codeLengths[count - 1] == 0) --count;
  unsigned i = 0;
  while (i < count) {
    const unsigned len = codeLengths[i++];
    if (len != 0) {
      visit(len + 2, 0, 0);
      continue;
    }
    unsigned zeros = 1;
    while (i < count && codeLengths[i] == 0) {
      ++i;
      ++zeros;
    }
    if (zeros <= 2) {
      for (unsigned k = 0; k < zeros; ++k) visit(0, 0, 0);
    } else if (zeros <= 18) {
      visit(1, 4, zeros - 3);
    } else if (zeros == 19) {
      visit(0, 0, 0);
      visit(1, 4, 15);
    } else {
      visit(2, 9, zeros - 20);
    }
  }
}

void BlockWriter::SendCodeLengths(const uint8_t* codeLengths)
{
  LengthFreq.fill(0);
  ForEachLengthToken(codeLengths, [&](unsigned symbol, unsigned, uint32_t) { ++LengthFreq[symbol]; });
  BuildCodeLengths(LengthFreq.data(), kLengthSymbols, LengthCodeLengths.data());
  BuildCodes(LengthCodeLengths.data(), kLengthSymbols, LengthCodes.data());
  if (std::count_if(LengthFreq.begin(), LengthFreq.end(), [](uint32_t f) { return f != 0; }) < 2)
    SendSingle(kLengthCountBits, LengthFreq.data(), kLengthSymbols);
  else
    SendSmallCode(LengthCodeLengths.data(), kLengthSymbols, kLengthCountBits, kLengthSkipAfter);

  unsigned count = kCodeSymbols;
  while (count > 0 && codeLengths[count - 1] == 0) --count;
  Out.Put(kCodeCountBits, count);
  ForEachLengthToken(codeLengths, [&](unsigned symbol, unsigned extraBits, uint32_t extra) {
    Out.Put(LengthCodeLengths[symbol], LengthCodes[symbol]);
    Out.Put(extraBits, extra);
  });
}

void BlockWriter::SendBlock()
{
  std::array<uint8_t, kCodeSymbols> codeLengths;
  std::array<uint16_t, kCodeSymbols> codes;
  std::array<uint8_t, kPositionSymbols> positionLengths;
  std::array<uint16_t, kPositionSymbols> positionCodes;
  BuildCodeLengths(CodeFreq.data(), kCodeSymbols, codeLengths.data());
  BuildCodes(codeLengths.data(), kCodeSymbols, codes.data());
  BuildCodeLengths(PositionFreq.data(), kPositionSymbols, positionLengths.data());
  BuildCodes(positionLengths.data(), kPositionSymbols, positionCodes.data());

  Out.Put(kBlockCountBits, CodesInBlock);
  if (std::count_if(CodeFreq.begin(), CodeFreq.end(), [](uint32_t f) { return f != 0; }) < 2) {
    Out.Put(kLengthCountBits, 0); // the length code is unused: any single symbol
    Out.Put(kLengthCountBits, 0);
    SendSingle(kCodeCountBits, CodeFreq.data(), kCodeSymbols);
  } else {
    SendCodeLengths(codeLengths.data());
  }
  if (std::count_if(PositionFreq.begin(), PositionFreq.end(), [](uint32_t f) { return f != 0; }) < 2)
    SendSingle(kPositionCountBits, PositionFreq.data(), kPositionSymbols);
  else
    SendSmallCode(positionLengths.data(), kPositionSymbols, kPositionCountBits, kNoSkip);

  size_t at = 0;
  uint8_t flags = 0;
  for (uint32_t n = 0; n < CodesInBlock; ++n) {
    if (n % 8 == 0) flags = Pending[at++];
    const bool isMatch = flags & (0x80 >> (n % 8));
    const unsigned code = Pending[at++] + (isMatch ? kLiteralCodes : 0);
    Out.Put(codeLengths[code], codes[code]);
    if (!isMatch) continue;
    const uint32_t distance = uint32_t(Pending[at]) << 8 | Pending[at + 1];
    at += 2;
    const unsigned slot = PositionSlot(distance);
    Out.Put(positionLengths[slot], positionCodes[slot]);
    if (slot > 1) Out.Put(slot - 1, distance & ((1u << (slot - 1)) - 1));
  }

  Used = 0;
  CodesInBlock = 0;
  CodeFreq.fill(0);
  PositionFreq.fill(0);
}

// ---------------------------------------------------------------------------
// The encoder's input and its match finder

class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Up to max bytes; 0 at the end.
  virtual size_t Fetch(uint8_t* dest, size_t max) = 0;
};

class MemorySource : public ByteSource {
public:
  MemorySource(const uint8_t* data, size_t size) : Data(data), Left(size) {}
  size_t Fetch(uint8_t* dest, size_t max) override
  {
    const size_t n = std::min(max, Left);
    if (n) std::memcpy(dest, Data, n);
    Data += n;
    Left -= n;
    return n;
  }

private:
  const uint8_t* Data;
  size_t Left;
};

class StreamSource : public ByteSource {
public:
  StreamSource(ByteStream& stream, int64_t length) : Stream(stream), Left(length) {}
  size_t Fetch(uint8_t* dest, size_t max) override
  {
    const int32_t want = int32_t(std::min<int64_t>(int64_t(max), Left));
    const int32_t got = want > 0 ? Stream.Read(dest, want) : 0;
    if (got <= 0) return 0;
    Left -= got;
    Delivered += got;
    return size_t(got);
  }
  int64_t TotalDelivered() const { return Delivered; }

private:
  ByteStream& Stream;
  int64_t Left;
  int64_t Delivered = 0;
};

size_t CommonLength(const uint8_t* a, const uint8_t* b, size_t limit)
{
  size_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + size_t(__builtin_ctzll(x ^ y)) / 8; // little-endian: first differing byte
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

class Lh5Encoder {
public:
  Lh5Encoder(ByteSource& source, BitWriter& out)
    : Source(source), Blocks(out), Window(kWindowBytes), Head(size_t(1) << kHashBits, 0), Chain(kChainSlots, 0)
  {
  }

  void Run();

private:
  struct Match {
    uint32_t Length = 0;
    uint32_t Back = 0; // 1 = the byte just before
  };

  static constexpr size_t kFetchBytes = 8192;
  static constexpr size_t kWindowBytes = 4 * kDictionarySize;
  static constexpr uint64_t kLookAhead = kMaxMatch + 2; // a match and the one a byte later
  static constexpr unsigned kHashBits = 15;
  static constexpr size_t kChainSlots = 2 * kDictionarySize;
  static constexpr unsigned kMaxChain = 128; // candidates tried per position
  static constexpr uint32_t kLazyBelow = 64; // shorter matches are weighed against the next position's

  void Fill(uint64_t at);
  Match Longest(uint64_t at) const;
  void Insert(uint64_t at);
  const uint8_t* At(uint64_t a) const { return Window.data() + (a - WindowBase); }
  static uint32_t Hash(const uint8_t* p)
  {
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  ByteSource& Source;
  BlockWriter Blocks;
  std::vector<uint8_t> Window;
  std::vector<uint32_t> Head;  // per hash: the latest position + 1, 0 for none
  std::vector<uint32_t> Chain; // per position: the previous one with its hash, + 1
  uint64_t WindowBase = 0;     // the source position of Window[0]
  uint64_t Filled = 0;         // the source position after the last byte in Window
  bool SourceDone = false;
};

// Keeps the dictionary behind at in Window and, until the source ends,
// kLookAhead bytes ahead of it.
void Lh5Encoder::Fill(uint64_t at)
{
  if (SourceDone || Filled - at >= kLookAhead) return;
  if (Filled - WindowBase + kFetchBytes > kWindowBytes) {
    const uint64_t keepFrom = std::max(WindowBase, at > kDictionarySize ? at - kDictionarySize : 0);
    std::memmove(Window.data(), At(keepFrom), size_t(Filled - keepFrom));
    WindowBase = keepFrom;
  }
  while (!SourceDone && Filled - WindowBase + kFetchBytes <= kWindowBytes) {
    const size_t got = Source.Fetch(Window.data() + (Filled - WindowBase), kFetchBytes);
    if (got == 0) SourceDone = true;
    Filled += got;
  }
}

void Lh5Encoder::Insert(uint64_t at)
{
  if (Filled - at < kMinMatch) return;
  uint32_t& head = Head[Hash(At(at))];
  Chain[at % kChainSlots] = head;
  head = uint32_t(at + 1);
}

Lh5Encoder::Match Lh5Encoder::Longest(uint64_t at) const
{
  Match best;
  const size_t limit = size_t(std::min<uint64_t>(kMaxMatch, Filled - at));
  if (limit < kMinMatch) return best;
  const uint64_t oldest = at > kDictionarySize ? at - kDictionarySize : 0;
  const uint8_t* here = At(at);
  size_t bestLength = kMinMatch - 1;
  uint32_t candidate = Head[Hash(here)];
  for (unsigned tries = kMaxChain; candidate != 0 && tries > 0; --tries) {
    const uint64_t from = candidate - 1;
    if (from < oldest) break;
    const uint8_t* there = At(from);
    if (there[bestLength] == here[bestLength]) {
      const size_t length = CommonLength(there, here, limit);
      if (length > bestLength) {
        bestLength = length;
        best = {uint32_t(length), uint32_t(at - from)};
        if (length == limit) break;
      }
    }
    const uint32_t older = Chain[from % kChainSlots];
    if (older >= candidate) break; // a slot reused by a later position
    candidate = older;
  }
  return best;
}

void Lh5Encoder::Run()
{
  uint64_t at = 0;
  Fill(at);
  Match match = Longest(at);
  while (at < Filled) {
    if (match.Length < kMinMatch) {
      Blocks.AddLiteral(*At(at));
      Insert(at);
      Fill(++at);
      match = Longest(at);
      continue;
    }
    Insert(at);
    if (match.Length < kLazyBelow) {
      const Match later = Longest(at + 1);
      if (later.Length > match.Length) {
        Blocks.AddLiteral(*At(at));
        Fill(++at);
        match = later;
        continue;
      }
    }
    Blocks.AddMatch(match.Length, match.Back - 1);
    for (uint32_t k = 1; k < match.Length; ++k) Insert(at + k);
    at += match.Length;
    Fill(at);
    match = Longest(at);
  }
  Blocks.Finish();
}

// Per block at most: count 16, length code 5 + 19 * 13 + 2, code lengths
// 9 + 510 * 16, position code 4 + 14 * 13 bits.
constexpr size_t kMaxTableBytes = 1080;
// A block closes past 16360 pending bytes, and a byte of input adds at most
// 9/8 of a pending byte (a literal and its flag bit).
constexpr size_t kMinBlockInput = 14542;

} // namespace

// ---------------------------------------------------------------------------

int32_t decompressBlock(const uint8_t* unit, size_t unitSize, uint8_t* dest, size_t destCapacity)
{
  if (!unit || unitSize < size_t(kHeaderBytes)) Corrupt();
  const int32_t length = int32_t(le::u32(unit));
  if (length < 0 || size_t(length) > destCapacity) Corrupt();
  if (length == 0) return 0;

  BitReader in(unit + kHeaderBytes, unitSize - kHeaderBytes);
  const std::unique_ptr<Lh5Decoder> decoder(new Lh5Decoder(in));
  uint8_t* const end = dest + length;
  DecodedOutput o{dest, dest, end, end, end};
  decoder->Decode(o);
  return length;
}

int32_t Decompress(ByteStream& source, ByteStream& dest)
{
  uint8_t header[kHeaderBytes];
  if (source.Read(header, kHeaderBytes) != kHeaderBytes) Corrupt();
  const int32_t length = int32_t(le::u32(header));
  if (length < 0 || length > dest.writableRoom()) Corrupt();
  if (length == 0) return 0;

  BitReader in(source);
  const std::unique_ptr<Lh5Decoder> decoder(new Lh5Decoder(in));
  // The dictionary (spaces at first), the piece being decoded, and room for
  // a match running past it.
  std::vector<uint8_t> buffer(kDictionarySize + kOutputChunk + kMaxMatch + 8, kDictionaryFill);
  uint8_t* const window = buffer.data();
  uint8_t* const piece = window + kDictionarySize;
  uint8_t* out = piece;
  int64_t remaining = length;
  int32_t delivered = 0;
  while (remaining > 0) {
    const size_t pieceSize = size_t(std::min<int64_t>(remaining, kOutputChunk));
    const size_t reach = size_t(std::min<int64_t>(remaining, kOutputChunk + kMaxMatch));
    DecodedOutput o{window, out, piece + pieceSize, piece + reach, window + buffer.size()};
    decoder->Decode(o);
    const int32_t wrote = dest.Write(piece, int32_t(pieceSize));
    delivered += std::max(wrote, 0);
    if (wrote != int32_t(pieceSize)) break;
    remaining -= int64_t(pieceSize);
    const size_t carried = size_t(o.Out - (piece + pieceSize));
    std::memmove(window, piece + pieceSize - kDictionarySize, kDictionarySize + carried);
    out = piece + carried;
  }
  return delivered;
}

int32_t Compress(ByteStream& source, ByteStream& dest)
{
  const int64_t size = source.Size();
  const int64_t position = source.Position();
  if (size < 0 || position < 0) return -1;
  const int64_t length = std::max<int64_t>(size - position, 0);
  if (length > INT32_MAX) return -1;

  const int64_t headerAt = dest.Position();
  uint8_t header[kHeaderBytes];
  le::put32(header, uint32_t(length));
  if (dest.Write(header, kHeaderBytes) != kHeaderBytes) return -1;

  StreamSource input(source, length);
  std::vector<uint8_t> bytes;
  BitWriter out(bytes, &dest);
  {
    const std::unique_ptr<Lh5Encoder> encoder(new Lh5Encoder(input, out));
    encoder->Run();
  }
  out.Drain();
  if (out.HasFailed()) return -1;

  // A source that ended early: the unit must say what it really holds.
  if (input.TotalDelivered() != length && headerAt >= 0) {
    const int64_t endAt = dest.Position();
    le::put32(header, uint32_t(input.TotalDelivered()));
    dest.Seek(headerAt, soFromBeginning);
    dest.Write(header, kHeaderBytes);
    dest.Seek(endAt, soFromBeginning);
  }
  return int32_t(out.TotalBytes());
}

std::vector<uint8_t> compressBlock(const uint8_t* data, size_t size)
{
  if (size > size_t(INT32_MAX)) return {};
  std::vector<uint8_t> unit(kHeaderBytes);
  le::put32(unit.data(), uint32_t(size));
  unit.reserve(kHeaderBytes + size / 2 + kMaxTableBytes);
  MemorySource input(data, size);
  BitWriter out(unit, nullptr);
  const std::unique_ptr<Lh5Encoder> encoder(new Lh5Encoder(input, out));
  encoder->Run();
  return unit;
}

size_t compressBound(size_t n)
{
  // Every code costs at most 16 bits per byte it stands for: a literal at
  // most 16 bits, a match of 3 or more bytes at most 16 + 16 + 12. Then
  // tables for each block, and a last byte of closing bits.
  return size_t(kHeaderBytes) + 2 * n + kMaxTableBytes * (n / kMinBlockInput + 1) + 1;
}
