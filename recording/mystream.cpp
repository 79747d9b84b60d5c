/*
 * Implements the byte streams: the base class derives position and size from Seek, the memory
 * streams read and write inside a buffer the caller attached, and the file stream wraps C stdio.
 * TMyMemoryStream keeps the stream size and recorded capacity within attachedSize, so a write that
 * would pass the buffer is refused instead of copied. FileStream remembers whether it last read or
 * wrote so it can seek between the two, as C streams require.
 */
#include "recording/mystream.h"

#include <algorithm>
#include <cstring>

int64_t ByteStream::Position() { return Seek(0, soFromCurrent); }

int64_t ByteStream::Size()
{
  const int64_t here = Position();
  // An unseekable stream reports position -1, so its size is unknown too.
  if (here < 0) return -1;
  const int64_t end = Seek(0, soFromEnd);
  // Measuring the end moved the position, so it is put back.
  Seek(here, soFromBeginning);
  return end;
}

// ---------------------------------------------------------------------------

void TCustomMyMemoryStream::SetPointer(void* p, int32_t size)
{
  buffer_ = static_cast<uint8_t*>(p);
  // A null pointer means an empty stream; a negative size becomes 0.
  streamSize = p ? std::max<int32_t>(size, 0) : 0;
}

int32_t TCustomMyMemoryStream::Read(void* dest, int32_t count)
{
  // A position before the start, which Seek can produce, or at or past the end reads nothing.
  if (pos_ < 0 || count < 0 || pos_ >= streamSize) return 0;
  const int32_t n = std::min(count, streamSize - pos_);
  std::memcpy(dest, buffer_ + pos_, size_t(n));
  pos_ += n;
  return n;
}

int64_t TCustomMyMemoryStream::Seek(int64_t offset, int origin)
{
  int64_t from;
  switch (origin) {
  case soFromBeginning: from = 0; break;
  case soFromCurrent: from = pos_; break;
  case soFromEnd: from = streamSize; break;
  // An unknown origin leaves the position as it was.
  default: return pos_;
  }
  // Positions are 32-bit; an offset that would wrap them stops at the limit.
  const int64_t wanted = std::clamp<int64_t>(offset, INT32_MIN - from, INT32_MAX - from) + from;
  pos_ = int32_t(wanted);
  return pos_;
}

// ---------------------------------------------------------------------------

TMyMemoryStream::~TMyMemoryStream()
{
  // The buffer belongs to whoever attached it: just let go of it.
  SetBuffer(nullptr, 0);
}

void TMyMemoryStream::SetBuffer(void* p, int32_t size)
{
  SetPointer(p, size);
  attachedSize = streamSize;
  recordedCapacity = streamSize;
  pos_ = 0;
}

int32_t TMyMemoryStream::Write(const void* src, int32_t count)
{
  if (pos_ < 0 || count < 0) return 0;
  const int64_t newPos = int64_t(pos_) + count;
  // A zero-length write at position 0 gives newPos 0 and returns 0.
  if (newPos <= 0) return 0;
  if (newPos > attachedSize) return 0; // past the caller's buffer: refuse whole
  std::memcpy(buffer_ + pos_, src, size_t(count));
  streamSize = std::max(streamSize, int32_t(newPos));
  recordedCapacity = std::max(recordedCapacity, streamSize);
  pos_ = int32_t(newPos);
  return count;
}

void TMyMemoryStream::SetSize(int32_t newSize)
{
  // With attachedSize 100, SetSize(150) gives 100 and SetSize(-5) gives 0.
  newSize = std::clamp(newSize, 0, attachedSize);
  recordedCapacity = newSize;
  streamSize = newSize;
  if (pos_ > newSize) pos_ = newSize;
}

int64_t TMyMemoryStream::writableRoom() const
{
  // With attachedSize 8192 and position 8000 this is 192; a negative position or one past the end
  // gives 0.
  return pos_ < 0 ? 0 : std::max<int64_t>(int64_t(attachedSize) - pos_, 0);
}

// ---------------------------------------------------------------------------

FileStream::FileStream(const std::string& path, OpenMode mode)
{
  // fmCreate truncates or creates the file, while fmOpenReadWrite needs an existing one; a failed
  // open leaves File null, which every method checks.
  const char* how = mode == fmOpenRead ? "rb" : mode == fmCreate ? "w+b" : "r+b";
  File = std::fopen(path.c_str(), how);
  ownsFile = true;
}

FileStream::FileStream(FILE* file) : File(file), ownsFile(false) {}

FileStream::~FileStream()
{
  // Owned files are closed; borrowed ones are only flushed.
  if (File && ownsFile) std::fclose(File);
  else if (File) std::fflush(File);
}

void FileStream::switchTo(LastAccessKind access)
{
  // Only a change of direction needs the zero-offset seek.
  if (lastAccess != LastAccessKind::None && lastAccess != access) fseeko(File, 0, SEEK_CUR);
  lastAccess = access;
}

int32_t FileStream::Read(void* dest, int32_t count)
{
  if (!File || count <= 0) return 0;
  switchTo(LastAccessKind::Reading);
  return int32_t(std::fread(dest, 1, size_t(count), File));
}

int32_t FileStream::Write(const void* src, int32_t count)
{
  if (!File || count <= 0) return 0;
  switchTo(LastAccessKind::Writing);
  return int32_t(std::fwrite(src, 1, size_t(count), File));
}

int64_t FileStream::Seek(int64_t offset, int origin)
{
  if (!File) return -1;
  int whence;
  switch (origin) {
  case soFromBeginning: whence = SEEK_SET; break;
  case soFromCurrent: whence = SEEK_CUR; break;
  case soFromEnd: whence = SEEK_END; break;
  default: return ftello(File);
  }
  // Only reports the position, so lastAccess keeps its value and a later change of direction still
  // seeks.
  if (origin == soFromCurrent && offset == 0) return ftello(File);
  if (fseeko(File, off_t(offset), whence) != 0) return -1;
  lastAccess = LastAccessKind::None;
  return ftello(File);
}
