// A correct component with legal but unusual habits: it keeps the last 1000 lines of what happened
// (a bounded cache in a standard deque), shows four panels, answers long texts and returns replies
// in blocks of its own from malloc. No fault: every check passes.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "vorn_component_export.h"
#include "vorn_script_helper.h"

class Logbook : public vorn_script_helper {
public:
  Logbook(vorn_client_callback *host, const char *path) : vorn_script_helper(host, path) {
    for (const char *panel : {"1", "2", "3", "4"})
      panelShow(panel, "logbook.vorn_ui", "");
  }

  void *callback(void *data, int type) override {
    if (type == 3) { // its own reply blocks, exactly length + 1 bytes, from malloc
      void *helper = vorn_script_helper::callback(data, type);
      if (helper == nullptr)
        return nullptr;
      const std::size_t size = std::strlen(static_cast<const char *>(helper)) + 1;
      char *block = static_cast<char *>(std::malloc(size));
      if (block != nullptr)
        std::memcpy(block, helper, size);
      vorn_script_helper::callback(helper, 5);
      return block;
    }
    if (type == 5) {
      std::free(data);
      return nullptr;
    }
    return vorn_script_helper::callback(data, type);
  }

  void controlEvent(control_notice *notice) override {
    note("event " + std::string(notice->panel().data()) + "/" + notice->id().data() + " " +
         notice->command().data() + "=" + notice->value().data());
    vorn_string text;
    textGet("text", notice->panel(), "entry", text);
    textPut("text", vorn_string(static_cast<int>(lines.size()), 0, 0, 10), notice->panel(), "lines");
  }

  vorn_string parentRequest(parent_notice *notice) override {
    const vorn_string command = notice->command();
    if (command == "return" && notice->value() == "last")
      return lines.empty() ? vorn_string() : vorn_string(("last=" + lines.back()).c_str());
    if (command == "return" && notice->value() == "long")
      return vorn_string(("long=" + std::string(70000, 'x')).c_str());
    if (command == "_commands")
      return "return=[last|long]\nnote=[text]";
    if (command == "note")
      note(notice->value().data());
    return vorn_string();
  }

  void numberedEvent(int id) override {
    note("numbered " + std::to_string(id));
    sendEt(id);
  }
  int event1(record_notice *) override { return 0; }

private:
  void note(std::string line) {
    lines.push_back(std::move(line));
    if (lines.size() > 1000)
      lines.pop_front();
  }

  std::deque<std::string> lines;
};

VORN_COMPONENT_EXPORT(Logbook)
