// Leaves a process behind: its first creation in a process forks a child that calls setsid() and
// forks a grandchild, which notes its process id in PATH/grandchildren and sleeps; the child exits,
// so the grandchild belongs to no job's process group. With a file PATH/hang the creation then never
// returns. The checker must end the grandchild with the check, however the check ends.
#include <cstdio>
#include <fstream>
#include <string>

#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../plain_component.h"

namespace {
// This process's id as the system outside any PID namespace numbers it (/proc is the system's).
std::string systemPid() {
  char self[32] = {};
  return readlink("/proc/self", self, sizeof self - 1) > 0 ? self : std::to_string(getpid());
}

void leaveGrandchild(const std::string &folder) {
  int noted[2];
  if (pipe(noted) != 0)
    return;
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (fork() == 0) {
      std::ofstream(folder + "/grandchildren", std::ios::app) << systemPid() << "\n";
      close(noted[1]); // noted: the creation may go on
      for (;;)
        pause();
    }
    _exit(0);
  }
  close(noted[1]);
  char c;
  while (read(noted[0], &c, 1) > 0) {
  }
  close(noted[0]);
  waitpid(child, nullptr, 0);
}
} // namespace

class leaves_a_grandchild : public plain_component {
public:
  leaves_a_grandchild(vorn_client_callback *host, const char *path) : plain_component(host, path) {
    static bool left = false;
    const std::string folder = path != nullptr ? path : ".";
    if (left || folder.empty())
      return;
    left = true;
    leaveGrandchild(folder);
    if (std::ifstream(folder + "/hang"))
      for (;;)
        pause();
  }
};

VORN_COMPONENT_EXPORT(leaves_a_grandchild)
