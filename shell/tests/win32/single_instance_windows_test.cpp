// One instance per user session, between two real processes: the test holds the instance and its
// window, and a probe process (single_instance_probe.exe, beside this test) starts after it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "support/main_window_config.hpp"
#include "win32/owned_handle.hpp"
#include "win32/single_instance.hpp"
#include "win32/window.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The exit codes single_instance_probe returns; a wrong argument count gives 2, which matches
// neither.
constexpr DWORD kHandedOver = 0;
constexpr DWORD kOwnWindow = 3;

// The probe is looked for beside this test's executable.
std::wstring probe_path() {
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path(own);
  // The directory is kept up to and including the last slash or backslash; with neither, npos + 1
  // wraps to 0 and only the file name is left.
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"single_instance_probe.exe";
}

// A probe the test gave up on does not outlive it.
struct Probe {
  // Members are destroyed after the destructor body, so the process handle is still open when
  // TerminateProcess uses it.
  win32::Handle process;
  win32::Handle thread;
  ~Probe() { TerminateProcess(process.get(), 1); }
};

// Starts the probe for `identifier`; while it runs, this thread serves its window's messages only
// when `answering`. Returns the probe's exit status and how long it ran.
std::pair<DWORD, Clock::duration> run_probe(const std::string& identifier, bool answering) {
  // The identifier is widened one char at a time, which keeps ASCII text such as the tests'
  // identifiers unchanged; command.data() passes a writable buffer, as CreateProcessW requires.
  std::wstring command =
      L"\"" + probe_path() + L"\" " + std::wstring(identifier.begin(), identifier.end());
  STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
  PROCESS_INFORMATION started{};
  const auto began = Clock::now();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    ADD_FAILURE() << "the probe did not start: " << GetLastError();
    // ~DWORD{0} is 0xFFFFFFFF, equal to neither kHandedOver nor kOwnWindow, so the caller's status
    // check fails as well.
    return {~DWORD{0}, {}};
  }
  const Probe probe{.process = win32::Handle(started.hProcess),
                    .thread = win32::Handle(started.hThread)};
  HANDLE process = probe.process.get();
  // When answering, MsgWaitForMultipleObjects also wakes with WAIT_OBJECT_0 + 1 for input queued
  // to this thread, which is dispatched so the adopted window can answer the probe; a 20 s timeout
  // returns WAIT_TIMEOUT and counts as failure.
  for (;;) {
    const DWORD woke = answering ? MsgWaitForMultipleObjects(1, &process, FALSE, 20000, QS_ALLINPUT)
                                 : WaitForSingleObject(process, 20000);
    if (woke == WAIT_OBJECT_0) break;
    if (woke != WAIT_OBJECT_0 + 1) {
      ADD_FAILURE() << "the probe did not end";
      return {~DWORD{0}, Clock::now() - began};
    }
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  return {status, Clock::now() - began};
}

TEST(SingleInstanceWindows, ALaterStartRestoresTheRunningWindowAndEnds) {
  const std::string identifier = "test.single-instance.answering";
  win32::SingleInstance first(identifier);
  // No other holder of this identifier runs, so the first claim must keep it.
  ASSERT_FALSE(first.handed_over());
  auto created = win32::AppWindow::create(main_window_config());
  ASSERT_TRUE(created) << created.error();
  HWND window = (*created)->native();
  // Adopted before the probe starts, so the later start has a window to restore.
  first.adopt(window);
  (*created)->show();
  // Minimized so that restoring it shows in IsIconic afterwards.
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window));

  const auto [status, took] = run_probe(identifier, true);
  EXPECT_EQ(status, kHandedOver);
  EXPECT_LT(took, 5s);
  EXPECT_FALSE(IsIconic(window)) << "the running window is restored";
  EXPECT_TRUE(IsWindowVisible(window));

  // Another identifier is another application.
  EXPECT_EQ(run_probe("test.single-instance.other", true).first, kOwnWindow);
}

TEST(SingleInstanceWindows, ARunningInstanceThatDoesNotAnswerHoldsALaterStartOnlyForTheBound) {
  const std::string identifier = "test.single-instance.stuck";
  win32::SingleInstance first(identifier);
  auto created = win32::AppWindow::create(main_window_config());
  ASSERT_TRUE(created) << created.error();
  first.adopt((*created)->native());

  // This thread only waits without dispatching, so the held window never answers and the probe
  // must give up after kAnswerBound and open its own.
  const auto [status, took] = run_probe(identifier, false);
  EXPECT_EQ(status, kOwnWindow);
  // The 3 s over the bound leaves room for starting and ending the probe process.
  EXPECT_LT(took, win32::SingleInstance::kAnswerBound + 3s);
}

TEST(SingleInstanceWindows, AnInstanceWithoutAWindowYetIsWaitedForOnlyForTheBound) {
  const std::string identifier = "test.single-instance.starting";
  win32::SingleInstance first(identifier);
  // Nothing was adopted, so the probe waits the whole bound before opening its own window, hence
  // the lower limit as well.
  const auto [status, took] = run_probe(identifier, true);
  EXPECT_EQ(status, kOwnWindow);
  EXPECT_GE(took, win32::SingleInstance::kAnswerBound);
  EXPECT_LT(took, win32::SingleInstance::kAnswerBound + 3s);
}

}  // namespace
}  // namespace shell
