// Playlist: a correct component that keeps its state in standard containers (a vector of titles, a
// deque of the last plays, texts made with std::to_string), whose template code is compiled into
// the library. It must pass `exports` and every other check like any component.
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "vorn_component_export.h"
#include "vorn_script_helper.h"

namespace {
const char *const panel = "1";
const std::size_t kept_plays = 8;   // the last plays shown; older ones are dropped
const std::size_t most_titles = 16; // a full list takes no more
} // namespace

class Playlist : public vorn_script_helper {
public:
  Playlist(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    panelShow(panel, "p1.vorn_ui", "");
  }

  void controlEvent(control_notice *notice) override {
    if (notice->panel() != panel)
      return;
    const vorn_string id = notice->id();
    if (id == "add") {
      vorn_string title;
      textGet("text", panel, "title", title);
      if (title.length() > 0 && titles.size() < most_titles)
        titles.push_back(std::string(title.data()));
      showCount();
    } else if (id == "play" && !titles.empty()) {
      plays.push_back(titles.front());
      ++playCounts[titles.front()];
      if (plays.size() > kept_plays)
        plays.pop_front();
      textPut("text",
              vorn_string(("playing " + plays.back() + " (" + std::to_string(plays.size()) + ")").c_str()),
              panel, "now");
    }
  }

  vorn_string parentRequest(parent_notice *notice) override {
    const vorn_string command = notice->command();
    if (command == "return" && notice->value() == "count")
      return vorn_string(("count=" + std::to_string(titles.size())).c_str());
    if (command == "_commands")
      return "return=[count]";
    return vorn_string();
  }

  void numberedEvent(int) override {}
  int event1(record_notice *) override { return 0; }

private:
  void showCount() { textPut("text", vorn_string(std::to_string(titles.size()).c_str()), panel, "count"); }

  std::vector<std::string> titles;
  std::deque<std::string> plays;
  std::map<std::string, int> playCounts;
};

VORN_COMPONENT_EXPORT(Playlist)
