/*
 * Runs a drawing pass off the GUI thread. start builds a private model reopened on the same file,
 * and a thread fills a DrawPass through it, checking cancel_. The thread sets completed_, then
 * finished_, then calls done. take joins the thread and hands over the pass only if it completed
 * and was not cancelled.
 */
#include "view/passjob.h"

bool PassJob::serves(const OscModel& model) {
  // Computed channels make the list longer than the stored count, so any such channel refuses the
  // job.
  if (!model.showingFile() || model.storedChannelCount != model.channelCount()) return false;
  for (const ChannelLine& line : model.Channels)
    if (line.rec->Func) return false;
  return true;
}

int64_t PassJob::slowBytes(const OscModel& model) {
  // 40 << 20 is 41,943,040 bytes.
  return model.store.compressed() ? int64_t(40) << 20 : int64_t(300) << 20;
}

// The job's own model: the same file and what the pass reads of the shown
// model's layout (heights, inversion, trace modes, filters, visibility,
// base lines) and its summary.
static std::unique_ptr<OscModel> readingCopy(const OscModel& shown) {
  auto copy = std::make_unique<OscModel>();
  copy->readRecording(shown.filename(), kShowRecording);
  copy->VisibleIds = shown.VisibleIds;
  // Settings are matched by list position, up to the shorter of the two lists.
  for (size_t i = 0; i < shown.Channels.size() && i < copy->Channels.size(); ++i) {
    const TChannelRecord& from = *shown.Channels[i].rec;
    TChannelRecord& to = *copy->Channels[i].rec;
    to.TraceHeight = from.TraceHeight;
    to.Inverted = from.Inverted;
    to.TraceMode = from.TraceMode;
    to.FilterWidth = from.FilterWidth;
    to.rebuildYLookup();
    copy->setFilter(to.Id, from.FilterThreshold);
  }
  copy->BaseY = shown.BaseY;
  copy->summary = shown.summary;
  return copy;
}

void PassJob::start(const OscModel& model, const PassGeometry& geometry, int64_t startFrame,
                    std::function<void()> done) {
  // Joins any earlier thread first, because assigning to a joinable std::thread terminates the
  // program.
  cancel();
  cancel_ = false;
  finished_ = false;
  completed_ = false;
  model_ = readingCopy(model);
  pass_ = std::make_unique<DrawPass>();
  thread_ = std::thread([this, geometry, startFrame, done = std::move(done)] {
    completed_ = pass_->computeColumns(*model_, geometry, startFrame, recordingAccess(*model_), &cancel_);
    finished_ = true;
    done();
  });
}

void PassJob::cancel() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
  finished_ = false;
  pass_.reset();
  model_.reset();
}

std::unique_ptr<DrawPass> PassJob::take() {
  if (!thread_.joinable() || !finished_) return nullptr;
  thread_.join();
  finished_ = false;
  model_.reset();
  // A job cancelled after it finished still yields nothing.
  return completed_ && !cancel_ ? std::move(pass_) : nullptr;
}
