// Jobs in slices on kept threads: each slice runs once, on a thread of its
// own, whatever the jobs before; jobs inside jobs and jobs of two threads
// at once end; the kept threads take no signal; a forked child still runs
// its jobs.

#include "util/IndexesOnThreads.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <vector>

namespace {

TEST(IndexesOnThreads, EverySliceRunsOnceOnAThreadOfItsOwn) {
  // More slices than processors, and fewer than the threads a job before
  // left; every slice waits at the barrier until all have reached it, so
  // they can only end if each has a thread.
  for (unsigned Slices : {1u, 2u, 40u, 3u, 40u}) {
    SCOPED_TRACE(Slices);
    std::vector<std::atomic<int>> Runs(Slices);
    std::barrier AllThere(Slices);
    std::thread::id Caller = std::this_thread::get_id(), OnSliceZero;
    ForEachSliceOnThreads(Slices, [&](unsigned Slice) {
      Runs[Slice]++;
      if (Slice == 0) OnSliceZero = std::this_thread::get_id();
      AllThere.arrive_and_wait();
    });
    for (unsigned Slice = 0; Slice < Slices; Slice++) EXPECT_EQ(1, Runs[Slice]) << Slice;
    EXPECT_EQ(Caller, OnSliceZero);
  }
}

TEST(IndexesOnThreads, JobsInsideJobsAndJobsOfTwoThreadsEnd) {
  std::atomic<size_t> Sum{0};
  auto Job = [&] {
    ForEachSliceOnThreads(6, [&](unsigned) {
      ForEachIndexOnThreads(1000, 3, [&](size_t Index) { Sum += Index; });
    });
  };
  std::thread Other(Job);
  Job();
  Other.join();
  EXPECT_EQ(2u * 6u * (999u * 1000u / 2u), Sum.load());
}

TEST(IndexesOnThreads, KeptThreadsBlockEverySignal) {
  std::atomic<int> Blocking{0};
  ForEachSliceOnThreads(8, [&](unsigned Slice) {
    if (Slice == 0) return;
    sigset_t Mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &Mask);
    if (sigismember(&Mask, SIGTERM) && sigismember(&Mask, SIGCHLD) && sigismember(&Mask, SIGINT))
      Blocking++;
  });
  EXPECT_EQ(7, Blocking.load());
}

TEST(IndexesOnThreads, AForkedChildRunsItsJobs) {
  ForEachSliceOnThreads(4, [](unsigned) {});  // the parent keeps threads
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    alarm(20);  // a child that waits for threads it lacks is killed
    std::atomic<int> Runs{0};
    ForEachSliceOnThreads(4, [&](unsigned) { Runs++; });
    _exit(Runs == 4 ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(Child, waitpid(Child, &Status, 0));
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
}

}  // namespace
