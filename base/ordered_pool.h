// A pool of worker threads that runs numbered tasks and hands their results back in
// the order the tasks were submitted, so that whatever the caller does with them
// (write files, print rows) happens exactly as a one-thread loop would do it.
//
// The caller's thread submits tasks and takes results; the work function runs on the
// workers, each with its own worker index for its scratch records. With 0 workers the
// work runs inside take(), on the caller's thread: the same loop, no threads.
// An exception thrown by the work is rethrown by take() for that task, in order.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zan {

template <class Task, class Result>
class OrderedPool {
 public:
  /// work(task, result, worker) fills result; worker is 0..workers-1 (0 inline).
  using Work = std::function<void(const Task&, Result&, int)>;

  /// REQUIRES: workers >= 0.
  OrderedPool(int workers, Work work) : work_(std::move(work)), threads_(static_cast<size_t>(workers)) {
    if (workers > 0) threads_[0] = std::thread([this] { serve(0); });
  }
  ~OrderedPool() {
    stop();
    // Worker k is started by worker (k - 1) / 2 before that one serves: joined in
    // index order, each thread's starter has finished with its slot.
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  int workers() const { return static_cast<int>(threads_.size()); }
  /// Tasks submitted and not yet taken. Only the caller's thread touches order_ (the
  /// workers take from queue_), so it is read without the lock the workers contend for.
  size_t in_flight() const { return order_.size(); }

  /// Queues a task behind every task submitted before it.
  void submit(Task task) {
    auto slot = std::make_shared<Slot>();
    slot->task = std::move(task);
    {
      std::lock_guard<std::mutex> lock(mu_);
      order_.push_back(slot);
      if (!threads_.empty()) {
        queue_.push_back(slot);
        queued_.store(queue_.size(), std::memory_order_release);
      }
    }
    if (!threads_.empty()) work_ready_.notify_one();
  }

  /// The oldest task with its result, waiting for it.
  /// REQUIRES: in_flight() > 0.
  std::pair<Task, Result> take() {
    std::shared_ptr<Slot> slot;
    {
      std::unique_lock<std::mutex> lock(mu_);
      slot = order_.front();
      order_.pop_front();
      if (!threads_.empty()) result_ready_.wait(lock, [&] { return slot->done; });
    }
    if (threads_.empty()) run(*slot, 0);
    if (slot->error) std::rethrow_exception(slot->error);
    return {std::move(slot->task), std::move(slot->result)};
  }

  /// Lets the workers end: tasks not started are never run, and each worker ends
  /// after the task it runs, without waiting for it. The destructor waits for them:
  /// whatever the caller does in between (a report put on the disk) overlaps their
  /// ending. Taking results afterwards is not allowed.
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
      queue_.clear();
      queued_.store(0, std::memory_order_release);
    }
    work_ready_.notify_all();
  }

  /// Drops every task in flight: those not started are never run, and the call
  /// returns once the running ones have finished (their results are thrown away).
  void discard() {
    std::unique_lock<std::mutex> lock(mu_);
    queue_.clear();
    queued_.store(0, std::memory_order_release);
    std::deque<std::shared_ptr<Slot>> dropped;
    dropped.swap(order_);
    for (const auto& slot : dropped) {
      if (slot->started) result_ready_.wait(lock, [&] { return slot->done; });
    }
  }

 private:
  struct Slot {
    Task task;
    Result result{};
    std::exception_ptr error;
    bool started = false;  // guarded by mu_
    bool done = false;     // guarded by mu_
  };

  void run(Slot& slot, int worker) {
    try {
      work_(slot.task, slot.result, worker);
    } catch (...) {
      slot.error = std::current_exception();
    }
  }

  // Workers are batch threads (SCHED_BATCH): a worker woken for a task does not take
  // the processor from the thread that woke it, the caller, on whose submitting and
  // taking in order every worker waits. With idle cores this changes nothing; on a
  // machine busy with other work it keeps a grid's committer running (1440 rows on 15
  // threads at a load average of 60: 0.25-0.52 s in ten runs instead of 0.43-0.65 s).
  static void run_as_batch_thread() {
#if defined(__linux__)
    const sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
#endif
  }

  // A worker that runs out of tasks waits for the next one awake for a moment before
  // it sleeps: the caller submits a task as soon as it takes a result, and waking a
  // sleeping thread costs the caller a system call (on a virtual machine an exit to
  // the host as well) for every task.
  void wait_awake(std::unique_lock<std::mutex>& lock) {
    if (!queue_.empty() || stopping_) return;
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kAwakeMicroseconds);
    while (queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    lock.lock();
  }

  // Each worker starts two more before it serves, so that the caller is back at its
  // tasks once it has started one thread, and all of them run after a few thread
  // starts one after the other instead of all (some 60 us each on a virtual machine:
  // fifteen in a row held a grid's first rows back by 0.85 ms). A worker the system
  // will not start leaves the tasks to the others.
  void start_workers_after(int worker) {
    for (size_t k = 2 * static_cast<size_t>(worker) + 1; k <= 2 * static_cast<size_t>(worker) + 2; ++k) {
      if (k >= threads_.size()) return;
      try {
        threads_[k] = std::thread([this, k] { serve(static_cast<int>(k)); });
      } catch (const std::system_error&) {
        return;
      }
    }
  }

  void serve(int worker) {
    run_as_batch_thread();
    start_workers_after(worker);
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      wait_awake(lock);
      work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      std::shared_ptr<Slot> slot = queue_.front();
      queue_.pop_front();
      queued_.store(queue_.size(), std::memory_order_release);
      slot->started = true;
      lock.unlock();
      run(*slot, worker);
      lock.lock();
      slot->done = true;
      result_ready_.notify_all();
    }
  }

  Work work_;
  std::vector<std::thread> threads_;
  mutable std::mutex mu_;
  std::condition_variable work_ready_;
  std::condition_variable result_ready_;
  std::deque<std::shared_ptr<Slot>> order_;  // submitted, not taken, oldest first; the caller's
  std::deque<std::shared_ptr<Slot>> queue_;  // submitted, not started
  std::atomic<size_t> queued_{0};            // queue_.size(), read without mu_ while awake
  bool stopping_ = false;
  static constexpr int kAwakeMicroseconds = 100;
};

/// The number of cores this process may run on (its CPU affinity), at least 1.
int usable_cores();

/// The most worker threads a grid or a fit may be given: far beyond any machine's
/// cores, yet few enough that starting them is quick.
constexpr int MAX_WORKER_THREADS = 4096;

}  // namespace zan
