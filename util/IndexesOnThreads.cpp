// The threads that the slices of a job run on. Making a thread costs its
// maker tens of microseconds, and a large load runs a dozen jobs of a
// dozen slices one after another, so a thread that has run a slice is kept
// waiting for a slice of a later job instead of ending.

#include "util/IndexesOnThreads.h"

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <latch>
#include <mutex>
#include <vector>

namespace {

// One slice of a job, for a kept thread to run.
struct SliceTask {
  const std::function<void(unsigned)>* Work = nullptr;
  unsigned Slice = 0;
  std::latch* Done = nullptr;  // counted down once the slice has run
};

// The kept threads of this process. A job takes the idle ones and makes
// more when too few are idle; each goes back to the idle list when its
// slice has run. They never end: they wait until the process does.
class KeptThreads {
 public:
  // Null in a forked child, which has none of its parent's threads.
  static KeptThreads* OfThisProcess() {
    static KeptThreads* Kept = new KeptThreads;
    return Kept->m_Owner == getpid() ? Kept : nullptr;
  }
  void Run(const SliceTask& Task) {
    Helper* HelperPntr = TakeIdle();
    if (HelperPntr == nullptr) HelperPntr = Make();
    {
      std::lock_guard<std::mutex> Lock(HelperPntr->Lock);
      HelperPntr->Task = Task;
    }
    HelperPntr->Wake.notify_one();
  }

 private:
  struct Helper {
    std::mutex Lock;
    std::condition_variable Wake;
    SliceTask Task;  // Work is null while there is none
  };

  Helper* TakeIdle() {
    std::lock_guard<std::mutex> Lock(m_Lock);
    if (m_Idle.empty()) return nullptr;
    Helper* HelperPntr = m_Idle.back();
    m_Idle.pop_back();
    return HelperPntr;
  }
  // The thread starts with every signal blocked, so that it never takes
  // one meant for the loop's signal descriptor.
  Helper* Make() {
    Helper* HelperPntr = new Helper;
    sigset_t All, Before;
    sigfillset(&All);
    pthread_sigmask(SIG_SETMASK, &All, &Before);
    std::thread(&KeptThreads::Serve, this, HelperPntr).detach();
    pthread_sigmask(SIG_SETMASK, &Before, nullptr);
    return HelperPntr;
  }
  void Serve(Helper* HelperPntr) {
    for (;;) {
      SliceTask Task;
      {
        std::unique_lock<std::mutex> Lock(HelperPntr->Lock);
        HelperPntr->Wake.wait(Lock, [&] { return HelperPntr->Task.Work != nullptr; });
        Task = HelperPntr->Task;
        HelperPntr->Task = SliceTask();
      }
      (*Task.Work)(Task.Slice);
      // Idle again before the job can end, so that the next job finds it.
      {
        std::lock_guard<std::mutex> Lock(m_Lock);
        m_Idle.push_back(HelperPntr);
      }
      Task.Done->count_down();
    }
  }

  const pid_t m_Owner = getpid();
  std::mutex m_Lock;
  std::vector<Helper*> m_Idle;
};

}  // namespace

struct WorkBeside::Running {
  std::function<void(unsigned)> Work;
  std::latch Done{1};
};

WorkBeside::WorkBeside(std::function<void()> Work) {
  KeptThreads* Kept = KeptThreads::OfThisProcess();
  if (Kept == nullptr) {
    Work();
    return;
  }
  m_Running = std::make_unique<Running>();
  m_Running->Work = [Work = std::move(Work)](unsigned) { Work(); };
  Kept->Run({&m_Running->Work, 0, &m_Running->Done});
}

WorkBeside::WorkBeside() = default;
WorkBeside::WorkBeside(WorkBeside&& Other) = default;
WorkBeside::~WorkBeside() { Wait(); }

WorkBeside& WorkBeside::operator=(WorkBeside&& Other) {
  Wait();
  m_Running = std::move(Other.m_Running);
  return *this;
}

void WorkBeside::Wait() {
  if (m_Running == nullptr) return;
  m_Running->Done.wait();
  m_Running.reset();
}

void RunSlicesOnThreads(unsigned Slices, const std::function<void(unsigned)>& Work) {
  KeptThreads* Kept = KeptThreads::OfThisProcess();
  if (Kept == nullptr) {
    // A forked child's threads end with its job.
    std::vector<std::thread> Helpers;
    for (unsigned Slice = 1; Slice < Slices; Slice++) Helpers.emplace_back(Work, Slice);
    Work(0u);
    for (std::thread& Helper : Helpers) Helper.join();
    return;
  }
  std::latch Done(Slices - 1);
  for (unsigned Slice = 1; Slice < Slices; Slice++) Kept->Run({&Work, Slice, &Done});
  Work(0u);
  Done.wait();
}
