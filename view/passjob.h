// A drawing pass whose reading runs on a thread of its own, for screens that
// take long to read (a long span of a compressed recording before its
// summary exists, or one that needs every frame). The job reads through a
// model of its own, opened on the same file with the shown model's layout,
// so the view's model, its open file and its tables stay the GUI thread's;
// the view adopts the result when the job is done. A newer request cancels
// the job (it stops within a block) and the picture shown stays as it was.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "view/drawpass.h"
#include "view/oscmodel.h"

class PassJob {
 public:
  PassJob() = default;
  ~PassJob() { cancel(); }
  PassJob(const PassJob&) = delete;
  PassJob& operator=(const PassJob&) = delete;

  // Whether the shown model's pass can be read by a job: a recording whose
  // channels have no functions (they draw and keep state on the GUI thread).
  static bool serves(const OscModel& model);
  // Bytes a screen reads before it is worth a job: about 50 ms of reading
  // (decoding runs near 0.8 GB/s, an uncompressed read near 6 GB/s).
  static int64_t slowBytes(const OscModel& model);

  // Starts reading the columns of a pass from startFrame (cancelling a job
  // under way); done() is called on the job's thread when it has finished
  // (also when cancelled).
  void start(const OscModel& model, const PassGeometry& geometry, int64_t startFrame, std::function<void()> done);
  // Cancels a job under way and waits for its thread.
  void cancel();
  bool running() const { return thread_.joinable() && !finished_; }
  bool pending() const { return thread_.joinable(); }  // running, or done and not taken
  // The pass read by a finished job that was not cancelled, or nullptr; the
  // job is then idle.
  std::unique_ptr<DrawPass> take();

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  bool completed_ = false;  // written by the thread before finished_
  std::unique_ptr<OscModel> model_;
  std::unique_ptr<DrawPass> pass_;
};
