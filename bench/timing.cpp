/*
 * Starts a program, waits for it to end and turns the elapsed steady-clock time into milliseconds,
 * and reduces lists of such times to one figure. Median and Best give -1 for an empty list, the
 * same value ms keeps when a spawn fails, so a negative figure means there was nothing to measure.
 */
#include "bench/timing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace bench {

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

Timed TimeProgram(const std::vector<std::string>& argv, const std::string& input, const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawnp takes writable char pointers, so the words are copied first; copies must stay
  // unchanged while pointers is in use.
  std::vector<std::string> copies = argv;
  std::vector<char*> pointers;
  for (std::string& argument : copies) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  Timed timed;
  Clock::time_point start = Clock::now();
  pid_t child = 0;
  int spawned = posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return timed;
  int status = 0;
  waitpid(child, &status, 0);
  timed.ms = Milliseconds(Clock::now() - start);
  timed.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return timed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  // For 1, 2, 4, 10 middle is 2, and the mean of 2 and 4 gives 3.
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Best(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

}  // namespace bench
