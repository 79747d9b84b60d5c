// korvid-cli lh5 compress|decompress IN OUT: one codec unit.
#include <cstdio>

#include "cli/commands.h"
#include "recording/lh5.h"
#include "recording/mystream.h"
#include "recording/recerror.h"
#include "recording/safefile.h"

namespace {

// A write-only stream into a SafeFileWriter: the output replaces OUT only
// when the whole unit was processed.
class SafeFileStream : public ByteStream {
 public:
  // The codec only ever appends. Read yields nothing, and Write passes each positive count
  // straight to the writer. Seek answers only "where am I" (offset 0 from the current position)
  // and returns -1 for anything else, so the position can be queried but never moved. Size equals
  // the position because nothing is overwritten.
  explicit SafeFileStream(SafeFileWriter& out) : out_(out) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* src, int32_t count) override {
    if (count <= 0) return 0;
    out_.write(src, size_t(count));
    return count;
  }
  int64_t Seek(int64_t offset, int origin) override {
    return origin == soFromCurrent && offset == 0 ? out_.position() : -1;
  }
  int64_t Position() override { return out_.position(); }
  int64_t Size() override { return out_.position(); }

 private:
  SafeFileWriter& out_;
};

int runLh5(const std::vector<std::string>& args) {
  CliArgs parsed(args, {}, {}, "lh5");
  parsed.expectPositional(3, "korvid-cli lh5 compress|decompress IN OUT");
  const std::string& direction = parsed.positional()[0];
  const std::string& in = parsed.positional()[1];
  const std::string& out = parsed.positional()[2];
  if (direction != "compress" && direction != "decompress")
    throw CliError("lh5", "the first argument must be compress or decompress");

  FileStream source(in, FileStream::fmOpenRead);
  if (!source.IsOpen()) throw CliError(in, "cannot open");
  // The size limit applies to compression only, since the unit's length field is four bytes (see
  // the help text).
  if (direction == "compress" && source.Size() > INT32_MAX)
    throw CliError(in, "a unit holds at most 2147483647 bytes");
  try {
    // The writer lives inside the try block. commit runs only after the codec finished, so an
    // exception thrown earlier skips the commit.
    SafeFileWriter writer(out);
    SafeFileStream dest(writer);
    if (direction == "compress") {
      // A negative result from Compress means the input delivered fewer bytes than expected.
      if (Compress(source, dest) < 0) throw CliError(in, "cannot read the whole input");
    } else {
      Decompress(source, dest);
    }
    writer.commit();
  } catch (const ECorruptFile& e) {
    throw CliError(in, e.what());
  } catch (const RecordingError& e) {
    throw CliError(out, e.what());
  }
  return 0;
}

CliCommandRegistration reg{{"lh5", "compress or decompress one -lh5- unit",
                            "Usage: korvid-cli lh5 compress|decompress IN OUT\n\n"
                            "compress: writes the unit of the bytes of IN (4-byte little-endian\n"
                            "length, then the -lh5- code stream) to OUT.\n"
                            "decompress: expands the unit IN into OUT. A unit may name any length\n"
                            "up to 2147483647 bytes.\n",
                            &runLh5}};

}  // namespace
