#pragma once
// Byte streams for the recording code: an interface, a stream over memory the
// caller owns, and a stream over a file for the command-line tool.

#include <cstdint>
#include <cstdio>
#include <string>

enum SeekOrigin : int {
  soFromBeginning = 0,
  soFromCurrent = 1,
  soFromEnd = 2,
};

class ByteStream {
public:
  virtual ~ByteStream() = default;

  // Both return how many bytes moved; 0 means nothing did.
  virtual int32_t Read(void* dest, int32_t count) = 0;
  virtual int32_t Write(const void* src, int32_t count) = 0;
  // Returns the new position, or -1 when the stream cannot seek.
  virtual int64_t Seek(int64_t offset, int origin) = 0;

  virtual int64_t Position();
  // -1 when the stream has no known size (a pipe).
  virtual int64_t Size();
  // The most bytes a Write at the current position can still take. Memory
  // streams are bounded by the buffer they were given; files are not.
  virtual int64_t writableRoom() const { return INT64_MAX; }
};

// Reading and seeking over a buffer somebody else owns.
class TCustomMyMemoryStream : public ByteStream {
public:
  int32_t Read(void* dest, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Position() override { return pos_; }
  int64_t Size() override { return streamSize; }

  void* Memory() const { return buffer_; }

protected:
  TCustomMyMemoryStream() = default;
  void SetPointer(void* p, int32_t size);

  uint8_t* buffer_ = nullptr;
  int32_t streamSize = 0;
  int32_t pos_ = 0;
};

// A writable stream over the caller's buffer. It never allocates, grows or
// frees memory: the buffer given to SetBuffer stays the caller's.
class TMyMemoryStream : public TCustomMyMemoryStream {
public:
  TMyMemoryStream() = default;
  TMyMemoryStream(void* p, int32_t size) { SetBuffer(p, size); }
  ~TMyMemoryStream() override;
  TMyMemoryStream(const TMyMemoryStream&) = delete;
  TMyMemoryStream& operator=(const TMyMemoryStream&) = delete;

  // Attaches p, size bytes long, as the stream's contents; position 0.
  void SetBuffer(void* p, int32_t size);
  // Copies at the position and grows the size; refuses (0) writes that would
  // pass the end of the attached buffer.
  int32_t Write(const void* src, int32_t count) override;
  // Sets size and capacity, both at most the attached size; a position past
  // the new end moves to it.
  void SetSize(int32_t newSize);
  int64_t writableRoom() const override;

  // Recorded as the stream was sized and written; it never allocates.
  int32_t Capacity() const { return recordedCapacity; }

private:
  // The historical design trusted callers to attach a buffer large enough for
  // every write. We keep the attached buffer's real size and refuse any write
  // that would pass it, so a wrong length in a file can never overrun memory.
  int32_t attachedSize = 0;
  int32_t recordedCapacity = 0;
};

// A stream over a file, for streaming large recordings through the codec.
class FileStream : public ByteStream {
public:
  enum OpenMode { fmOpenRead, fmCreate, fmOpenReadWrite };

  FileStream(const std::string& path, OpenMode mode);
  // Wraps an already open file (stdin, stdout) without taking it over.
  explicit FileStream(FILE* file);
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  bool IsOpen() const { return File != nullptr; }

  int32_t Read(void* dest, int32_t count) override;
  int32_t Write(const void* src, int32_t count) override;
  int64_t Seek(int64_t offset, int origin) override;

private:
  // C streams need a seek between a read and a write that follows it, and back.
  enum class LastAccessKind { None, Reading, Writing };
  void switchTo(LastAccessKind access);

  FILE* File = nullptr;
  bool ownsFile = false;
  LastAccessKind lastAccess = LastAccessKind::None;
};
