// Builds the summary of a recording on a thread of its own, so that opening
// a long recording leaves the window working while its blocks are read and
// decoded (seconds for a gigabyte). The owner polls: progress while it
// runs, the summary once it is done.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "recording/summary.h"

class SummaryTask {
 public:
  SummaryTask() = default;
  ~SummaryTask() { stop(); }
  SummaryTask(const SummaryTask&) = delete;
  SummaryTask& operator=(const SummaryTask&) = delete;

  // Starts summarising the recording at path (stopping a task under way).
  void start(const std::string& path);
  // Cancels a task under way and waits for its thread; what it built is lost.
  void stop();
  bool running() const { return thread_.joinable() && !done_; }
  bool finished() const { return thread_.joinable() && done_; }
  int progress() const { return progress_; }  // per mille of the frames read
  // The summary of a finished task (nullptr when it could not be built);
  // the task is then idle.
  std::shared_ptr<MinMaxSummary> take();

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> progress_{0};
  std::shared_ptr<MinMaxSummary> result_;  // written by the thread before done_
};
