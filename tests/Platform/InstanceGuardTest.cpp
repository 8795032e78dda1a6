// The single-instance guard between two real processes, and the data-folder finder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "DataFolder.h"
#include "InstanceGuard.h"
#include "TestSupport.h"

// POSIX leaves the declaration of environ to the program. SecondProcess copies the list for its
// child.
extern char** environ;

using platform::InstanceGuard;

namespace {

// The lock file is this name with ".lock" added. The tests below also spell that file name out, so
// both must change together.
constexpr const char* kName = "ZorvexTrindleFM";

// Runs this test program again as a second process that only tries the
// guard in Folder; its exit code is the Result it got.
int SecondProcess(const std::string& Folder) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string env = "ZV_GUARD_FOLDER=" + Folder;
  // The folder goes in ahead of the inherited variables, so a search from the front finds it
  // before an older one of the same name.
  std::vector<std::string> envs{env};
  for (char** e = environ; *e; ++e) envs.push_back(*e);
  std::vector<char*> envp;
  // The pointers are taken only once envs is complete, because a growing vector moves its strings
  // and would leave them dangling. The null pointer added afterwards ends the list.
  for (std::string& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string a0 = self, a1 = "--gtest_also_run_disabled_tests",
              a2 = "--gtest_filter=InstanceGuardHelper.DISABLED_TryGuard";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno. A child that cannot start, or
  // that dies from a signal, gives -1, which matches neither expected exit code.
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

// Runs only inside the second process.
TEST(InstanceGuardHelper, DISABLED_TryGuard) {
  // The helper is disabled so that an ordinary run skips it. SecondProcess enables it by flag and
  // filters down to it alone, which also keeps the child from starting children of its own.
  const char* folder = std::getenv("ZV_GUARD_FOLDER");
  ASSERT_NE(folder, nullptr);
  InstanceGuard guard;
  // _Exit leaves at once without running destructors, so the guard is still held when the process
  // ends, and GoogleTest cannot replace the exit code. Adding 10 keeps the result clear of the 0
  // and 1 that a test program normally returns.
  std::_Exit(10 + static_cast<int>(guard.Acquire(folder, kName)));
}

TEST(InstanceGuard, SecondProcessIsRefusedWhileTheFirstHoldsIt) {
  const std::string dir = testsupport::MakeTempDir("guard").string();
  // These are 10 plus the numeric value of the Result, so they rest on Acquired being 0 and
  // AlreadyRunning being 1.
  constexpr int kAcquired = 10, kAlreadyRunning = 11;
  {
    InstanceGuard first;
    ASSERT_EQ(first.Acquire(dir, kName), InstanceGuard::Result::Acquired) << first.ErrorText();
    EXPECT_EQ(first.LockPath(), dir + "/ZorvexTrindleFM.lock");
    struct stat st {};
    ASSERT_EQ(stat(first.LockPath().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(SecondProcess(dir), kAlreadyRunning);
    // The guard object is still alive here, so it is Release itself, not the destructor, that must
    // let the next process in.
    first.Release();
    EXPECT_EQ(SecondProcess(dir), kAcquired);
    // A process that ends holding the guard leaves nothing behind.
    EXPECT_EQ(SecondProcess(dir), kAcquired);
  }
}

TEST(InstanceGuard, RefusesLinksAndReportsTheReason) {
  const std::string dir = testsupport::MakeTempDir("guard-link").string();
  // The link's target exists, so the refusal comes from the link and not from a file that cannot
  // be opened.
  std::ofstream(dir + "/target") << "x";
  std::filesystem::create_symlink(dir + "/target", dir + "/ZorvexTrindleFM.lock");
  InstanceGuard guard;
  EXPECT_EQ(guard.Acquire(dir, kName), InstanceGuard::Result::Failed);
  EXPECT_FALSE(guard.ErrorText().empty());
  EXPECT_FALSE(guard.Held());
  // The same object is used again, so the text of the first failure must give way to the reason
  // for this one.
  EXPECT_EQ(guard.Acquire(dir + "/missing", kName), InstanceGuard::Result::Failed);
  EXPECT_EQ(guard.ErrorText(), "No such file or directory");
}

TEST(InstanceGuard, RuntimeFolderNeedsAnAbsoluteExistingFolder) {
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied before setenv, which may change or free the string that getenv returned.
  const std::string keep = old ? old : "";
  setenv("XDG_RUNTIME_DIR", "relative/run", 1);
  EXPECT_EQ(platform::RuntimeFolder(), "");
  setenv("XDG_RUNTIME_DIR", "/nonexistent-zorvex", 1);
  EXPECT_EQ(platform::RuntimeFolder(), "");
  setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  EXPECT_EQ(platform::RuntimeFolder(), keep);
}

TEST(DataFolder, CommandLineThenBesideTheExecutableThenInstalled) {
  namespace fs = std::filesystem;
  const fs::path root = testsupport::MakeTempDir("datafolder");
  const std::string bin = (root / "bin").string();
  fs::create_directories(root / "bin");
  fs::create_directories(root / "share/zorvex7");
  fs::create_directories(root / "mine");
  // The share/zorvex7 folder exists already but has no CoreConfig.xml yet, so it does not count.
  EXPECT_EQ(platform::FindDataFolder({}, bin), std::nullopt);
  std::ofstream(root / "share/zorvex7/CoreConfig.xml") << "<CoreConfig/>";
  // The path comes back as it was joined, with the ".." still in it.
  EXPECT_EQ(platform::FindDataFolder({}, bin), bin + "/../share/zorvex7");
  fs::create_directories(root / "bin/data");
  EXPECT_EQ(platform::FindDataFolder({}, bin), bin + "/../share/zorvex7");  // no configuration there
  std::ofstream(root / "bin/data/CoreConfig.xml") << "<CoreConfig/>";
  EXPECT_EQ(platform::FindDataFolder({}, bin), bin + "/data");
  const std::string mine = (root / "mine").string();
  // This folder has no CoreConfig.xml and is still taken, so the configuration is asked for only
  // in the folders searched by default.
  EXPECT_EQ(platform::FindDataFolder({"--data", mine}, bin), mine);
  EXPECT_EQ(platform::FindDataFolder({"--data=" + mine}, bin), mine);
  // By now bin/data would be found, yet a bad or incomplete --data gives nothing instead of
  // falling back to it.
  EXPECT_EQ(platform::FindDataFolder({"--data", mine + "/nope"}, bin), std::nullopt);
  EXPECT_EQ(platform::FindDataFolder({"--data"}, bin), std::nullopt);
  EXPECT_EQ(platform::ExecutableFolder(), fs::read_symlink("/proc/self/exe").parent_path().string());
}
