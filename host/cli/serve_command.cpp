#include "cli/serve_command.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#include "cli/exit_watch.h"
#include "link/default_path.h"
#include "serve/component_thread.h"
#include "serve/event_hub.h"
#include "serve/library_watch.h"
#include "serve/panel_driver.h"
#include "serve/panel_server.h"
#include "session/session.h"
#include "session/session_file.h"
#include "text/decimal.h"

namespace vorn_host {

namespace {
struct serve_arguments {
  std::string library;
  std::string path;
  bool pathGiven = false;
  int port = 0;
  std::string session;
  double hangSeconds = 5;
  bool watch = false;
};

bool serveUsageError(const std::string &text) {
  std::cerr << "vorn-host serve: " << text << "\nsee: vorn-host --help\n";
  return false;
}

void writeServeHelp(std::ostream &out) {
  out << "vorn-host serve LIBRARY [--path DIR] [--port N] [--session FILE] [--hang-after SECONDS] [--watch]\n"
         "  Load LIBRARY as `run` does, create its component with DIR (default: the library's\n"
         "  directory) and serve its panels at http://127.0.0.1:PORT/?token=..., printed at start:\n"
         "  drawn live in a browser, where a person clicks, types, sends requests and events,\n"
         "  deletes and creates the component, reloads the library and saves a session.\n"
         "  --port N          the port (default 0: any free port)\n"
         "  --session FILE    play FILE's steps first, then leave the panel open\n"
         "  --hang-after S    report a call into the component that has not returned after S seconds (5)\n"
         "  --watch           load the library again whenever a build replaces its file (its panel\n"
         "                    layouts are read again at each PS anyway); the page says so\n"
         "  Ctrl-C (SIGINT) or SIGTERM ends it: the component is deleted and the summary printed.\n"
         "  docs/serve.md describes the page.\n";
}

bool parseArguments(int argc, char **argv, serve_arguments &args) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--watch") {
      args.watch = true;
      continue;
    }
    if (a == "--path" || a == "--port" || a == "--session" || a == "--hang-after") {
      if (i + 1 == argc)
        return serveUsageError(a + " needs a value");
      const std::string value = argv[++i];
      long long number = 0;
      if (a == "--path") {
        args.path = value;
        args.pathGiven = true;
      } else if (a == "--session") {
        args.session = value;
      } else if (a == "--port") {
        if (!parseDecimal(value, 0, 65535, number))
          return serveUsageError("--port takes a port number from 0 (any free port) to 65535");
        args.port = static_cast<int>(number);
      } else {
        if (!parseDecimal(value, 1, 3600, number))
          return serveUsageError("--hang-after takes whole seconds from 1 to 3600");
        args.hangSeconds = static_cast<double>(number);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return serveUsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1)
    return serveUsageError(positional.empty() ? "which library? vorn-host serve LIBRARY"
                                              : "one library only");
  args.library = positional[0];
  if (!args.pathGiven)
    args.path = defaultComponentPath(args.library);
  return true;
}

// Runs `job` on the component thread and waits for it.
job_result onThread(component_thread &thread, const std::string &what, std::function<job_result()> job) {
  auto done = thread.post(what, std::move(job));
  if (!done)
    return {false, "the component thread has stopped", nlohmann::json::object()};
  return done->get();
}
// Serving, watched from a process of its own as `run` is (cli/exit_watch.h): a component that ends
// the process with _exit cannot leave its status for serve's.
int serveWatched(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      writeServeHelp(std::cout);
      return exit_passed;
    }
  serve_arguments args;
  if (!parseArguments(argc, argv, args))
    return exit_bad_input;
  std::vector<session_step> steps;
  if (!args.session.empty()) {
    session_file session = readSession(args.session, args.path);
    session.writeErrors(std::cerr, "vorn-host");
    if (!session.usable())
      return exit_bad_input;
    steps = std::move(session.steps);
  }

  // SIGINT and SIGTERM are taken by one thread of their own (sigwait), so every other thread,
  // the component's among them, runs with them blocked.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  event_hub hub;
  component_thread thread;
  panel_driver driver(hub, std::cout, std::cerr, args.library, args.path, STDOUT_FILENO, STDERR_FILENO);
  server_limits limits;
  limits.hangAfter = std::chrono::milliseconds(static_cast<long long>(args.hangSeconds * 1000));
  panel_server server(hub, thread, driver, limits);
  std::string error;
  if (!server.bind(args.port, error)) {
    std::cerr << "vorn-host serve: " << error << '\n';
    return exit_bad_input;
  }
  bool loaded = false;
  onThread(thread, "the component's creation", [&] {
    loaded = driver.start();
    return job_result{};
  });
  if (!loaded)
    return exit_bad_input;
  // The session's steps go to the component thread one at a time, each once the one before has
  // run, so page actions take their turns between them and none is dropped for want of room.
  std::atomic<bool> ended{false};
  std::thread player([&] {
    std::size_t played = 0;
    for (const session_step &step : steps) {
      const std::string where = args.session + ":" + std::to_string(step.line);
      auto outcome = panel_driver::play_outcome::not_played;
      auto done = thread.post(where, [&driver, &step, &where, &outcome] {
        outcome = driver.play(step, where);
        return job_result{};
      });
      if (!done || ended)
        break;
      done->wait();
      if (outcome != panel_driver::play_outcome::not_played)
        ++played;
      if (outcome != panel_driver::play_outcome::carried_out)
        break;
    }
    if (played < steps.size())
      driver.notPlayed(args.session, steps.size() - played, steps.size());
  });
  // A rebuilt library is taken as the page's Reload is, on the component thread; while the queue is
  // full the change waits for the next look.
  std::unique_ptr<library_watch> watcher;
  if (args.watch)
    watcher = std::make_unique<library_watch>(args.library, [&] {
      return thread.post("the rebuilt library's loading", [&driver] { return driver.rebuilt(); }).has_value();
    });
  std::cout << "vorn-host serve: the panel of " << args.library << " is at http://127.0.0.1:" << server.port()
            << "/?token=" << server.token() << "\nvorn-host serve: open it in a browser; Ctrl-C ends"
            << std::endl;

  std::atomic<bool> signalled{false};
  std::thread ender([&] {
    int signal = 0;
    sigwait(&ending, &signal);
    signalled = true;
    server.stop();
  });
  server.serve();
  watcher.reset();
  ended = true; // the session's player posts nothing more
  if (!signalled)
    kill(getpid(), SIGTERM); // the server stopped by itself: the ender is still waiting

  // The end: the component is deleted on its own thread, unless it is hung there.
  auto finished = thread.post("the component's deletion", [&driver] {
    driver.finish();
    return job_result{};
  });
  const bool returned = finished && finished->wait_for(limits.hangAfter) == std::future_status::ready;
  if (!returned || !thread.stop()) {
    std::cerr << "vorn-host serve: the component did not return; ending without deleting it" << std::endl;
    std::_Exit(exit_failed);
  }
  player.join(); // every job it waits for has run or been refused
  ender.join();
  if (driver.crashes() > 0) {
    // A caught crash jumped out of frames that may have held locks (the loader's, the allocator's):
    // the process ends without running exit handlers that could wait on them for ever.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(exit_failed);
  }
  return driver.passed() ? exit_passed : exit_failed;
}
} // namespace

int serve_main(int argc, char **argv) { return watchedMain(serveWatched, argc, argv); }

} // namespace vorn_host
