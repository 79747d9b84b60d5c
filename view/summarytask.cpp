/*
 * Runs buildSummary on a single worker thread, which writes result_ before setting done_. take()
 * joins the thread and hands the result over only after done_ is set; stop() cancels, joins and
 * drops the result.
 */
#include "view/summarytask.h"

void SummaryTask::start(const std::string& path) {
  stop();
  cancel_ = false;
  done_ = false;
  progress_ = 0;
  thread_ = std::thread([this, path] {
    result_ = buildSummary(path, cancel_, progress_);
    done_ = true;
  });
}

void SummaryTask::stop() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
  result_.reset();
  done_ = false;
}

std::shared_ptr<MinMaxSummary> SummaryTask::take() {
  if (!finished()) return nullptr;
  thread_.join();
  done_ = false;
  return std::move(result_);
}
