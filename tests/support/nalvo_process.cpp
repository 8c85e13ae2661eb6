/*
 * Runs a program as a child with its own temporary home, and collects its output. NalvoHome
 * creates the configuration directory at construction and writes or removes files on request;
 * WriteFile throws on any write failure. RunProgram forks once, wires standard output and error to
 * two pipes, and reads both until they close or the deadline passes. It then reaps the child and
 * records how it ended. RunNalvo only fills in the environment and working directory before
 * calling RunProgram.
 */
#include "support/nalvo_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/unique_fd.h"
#include "support/exec_image.h"

namespace testsupport {
namespace {

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  // Missing parent directories are created first, so mpd.conf can be written before .config/mpd
  // exists.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

NalvoHome::NalvoHome() {
  std::filesystem::create_directories(Path() / ".config" / "nalvo");
}

void NalvoHome::WriteConfig(std::string_view extension, std::string_view content) const {
  WriteFile(Path() / ".config" / "nalvo" / ("config." + std::string(extension)), content);
}

void NalvoHome::WriteMpdConf(std::string_view content) const {
  WriteFile(Path() / ".config" / "mpd" / "mpd.conf", content);
}

void NalvoHome::RemoveMpdConf() const {
  std::filesystem::remove(Path() / ".config" / "mpd" / "mpd.conf");
}

ProcessResult RunProgram(const std::filesystem::path& program, const RunOptions& options) {
  // O_CLOEXEC keeps the pipes from leaking past exec. The dup2 calls below give the child
  // descriptors 1 and 2 without the flag.
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  core::UniqueFd outRead(outPipe[0]), outWrite(outPipe[1]);
  core::UniqueFd errRead(errPipe[0]), errWrite(errPipe[1]);

  // Everything the child needs is prepared before fork: only async-signal-safe calls
  // happen between fork and exec.
  ExecImage image(program, options.args, options.env);
  const std::string cwd = options.workingDirectory ? options.workingDirectory->string() : "";

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A session of its own: the child has no controlling terminal, whoever runs the tests.
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, STDIN_FILENO);
    ::dup2(outWrite.Get(), STDOUT_FILENO);
    ::dup2(errWrite.Get(), STDERR_FILENO);
    // 126 marks a failed chdir and 127 a failed exec; both show up as exitCode.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(image.Path(), image.Argv(), image.Envp());
    ::_exit(127);
  }
  // The parent drops its write ends so that reads see end of file once the child's side closes.
  // Without this, the loop would wait until the deadline.
  outWrite.Reset();
  errWrite.Reset();

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{outRead.Get(), POLLIN, 0}, {errRead.Get(), POLLIN, 0}};
    // poll ignores negative descriptors, so a closed stream is no longer watched.
    if (!outOpen) fds[0].fd = -1;
    if (!errOpen) fds[1].fd = -1;
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // A read of zero or an error marks the stream closed. POLLHUP with no data left ends the
      // stream the same way.
      if (n > 0)
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      else
        (i == 0 ? outOpen : errOpen) = false;
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !result.timedOut) result.signal = WTERMSIG(status);
  return result;
}

ProcessResult RunNalvo(const NalvoHome& home, RunOptions options) {
  // try_emplace keeps any value the caller set, so a test can still pass its own HOME or MPD_HOST.
  options.env.try_emplace("HOME", home.Path().string());
  options.env.try_emplace("XDG_CACHE_HOME", std::nullopt);
  // The server is the configuration's unless a test says otherwise, whatever the shell has.
  options.env.try_emplace("MPD_HOST", std::nullopt);
  options.env.try_emplace("MPD_PORT", std::nullopt);
  if (!options.workingDirectory) options.workingDirectory = home.Path();
  return RunProgram(NALVO_BINARY, options);
}

}  // namespace testsupport
